/*
 * Keeps the latest undoable action and sends the call that reverses it. A new Offer replaces the
 * previous one and restarts its clock; Take or Withdraw ends it.
 */
#include "undo_offer.h"

#include <QCoreApplication>

#include "text_utils.h"
#include "tovik_api.h"

namespace tovik {

QString UndoMessage(const TUndoable& action) {
    const QString title = IsolatedUtf8(action.Title);
    return action.Kind == TUndoable::TKind::Finish
               ? QCoreApplication::translate("UndoOffer", "Finished \"%1\".").arg(title)
               : QCoreApplication::translate("UndoOffer", "Snoozed \"%1\".").arg(title);
}

void SendUndo(const TTovikApi& api, const std::string& token, const TUndoable& action) {
    if (action.Kind == TUndoable::TKind::Finish)
        api.ReopenTask(token, action.Id);
    else
        api.UpdateTask(token, action.Id, std::string(), NotesUnchanged, action.DueAt, action.DueAt.empty());
}

void TUndoOffer::Offer(TUndoable action) {
    Action_ = std::move(action);
    Shown_.start();
}

std::optional<TUndoable> TUndoOffer::Take() {
    // Empties the offer while handing it out, so a second Take gets nothing.
    return std::exchange(Action_, std::nullopt);
}

bool TUndoOffer::Held(std::chrono::milliseconds minimum) const {
    // Only the message's hold runs out here; the action can still be taken afterwards.
    return Action_ && Shown_.isValid() && Shown_.elapsed() < minimum.count();
}

}  // namespace tovik
