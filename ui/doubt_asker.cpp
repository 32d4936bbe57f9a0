/*
 * Walks the session's doubtful changes one question at a time. An answer goes to the session by
 * the change's key, then Ask runs again on a fresh list.
 */
#include "doubt_asker.h"

#include <QCoreApplication>
#include <QWidget>

#include "prompts.h"

namespace tovik {

void TDoubtAsker::Ask(TAccountSession* session) {
    if (!session || Asking_ || !Window_.isVisible()) return;
    for (const TPendingChange& change : session->Doubts()) {
        if (!Asked_.insert(change.Key).second) continue;
        Asking_ = true;
        AskSendAgain(&Window_, QCoreApplication::translate("TDoubtAsker", "TovikTodo"), DoubtText(change),
                     [this, session = QPointer<TAccountSession>(session), key = change.Key](TSendAgainAnswer answer) {
                         Asking_ = false;
                         // The QPointer is null if the session went while the question was open.
                         if (!session) return;
                         if (answer == TSendAgainAnswer::SendAgain) session->SendAgain(key);
                         if (answer == TSendAgainAnswer::DontSend) session->DontSendAgain(key);
                         Ask(session);
                     });
        // The callback above goes on to the next change.
        return;
    }
}

}  // namespace tovik
