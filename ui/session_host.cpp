#include "session_host.h"

#include <exception>
#include <stdexcept>

#include <QCoreApplication>
#include <QTimer>

#include "call_runner.h"
#include "failure_kind.h"
#include "status_line.h"
#include "tovik_api.h"
#include "tovik_store.h"

namespace tovik {

TSessionHost::TSessionHost(TAccountStore& store, const TTovikApi& api)
    : Store_(store), Api_(api), SignOuts_(std::make_unique<TCallRunner>(api)) {
    Store_.OnKeyCame([this] { KeyCame(); });
}

TSessionHost::~TSessionHost() {
    Store_.OnKeyCame({});
    EndSession();
}

void TSessionHost::KeyCame() {
    Guarded([this] { Store_.ReadOnceKeyCame(); }, [](const std::exception&) {});
    if (TAccountSession* session = Session()) session->KeyCame();
}

TAccountSession* TSessionHost::Session() {
    if (Follow()) emit SessionChanged();
    return Session_.get();
}

bool TSessionHost::Follow() {
    if (Store_.Changing()) return false;  // asked from within a change: the file is half read
    const TStoredAccount active = Store_.HasActive() ? Store_.Active() : TStoredAccount{};
    if (Session_ && Session_->UserId() == active.UserId && Session_->Token() == active.Token) return false;
    if (!Session_ && active.Token.empty()) return false;
    EndSession(true);
    if (active.Token.empty()) return true;
    Session_ = std::make_unique<TAccountSession>(Store_, Api_, active);
    TAccountSession* session = Session_.get();
    connect(session, &TAccountSession::SignedOut, this, [this, session] { Rejected(session); });
    return true;
}

void TSessionHost::EndSession(bool mayBeInItsOwnCall) {
    if (!Session_) return;
    Session_->End();
    // Perhaps in the middle of delivering an outcome, the session goes once
    // that has returned; it hears nothing more meanwhile.
    if (!mayBeInItsOwnCall) {
        Session_.reset();
        return;
    }
    Ended_.push_back(std::move(Session_));
    QTimer::singleShot(0, this, [this] { Ended_.clear(); });
}

void TSessionHost::SwitchTo(int32_t userId) {
    // Switched for this run even when the file cannot be written; the
    // caller hears that it was not kept.
    std::exception_ptr notKept;
    try {
        Store_.SwitchToUser(userId);
    } catch (const std::runtime_error&) {
        notKept = std::current_exception();
    }
    Session();
    if (notKept) std::rethrow_exception(notKept);
}

QString UnsentText(int unsent) {
    return unsent == 1 ? QCoreApplication::translate("TSessionHost", "1 change waiting to be sent was not sent.")
                       : QCoreApplication::translate("TSessionHost", "%1 changes waiting to be sent were not sent.")
                             .arg(unsent);
}

int TSessionHost::SignOut(int32_t userId) {
    int unsent = 0;
    if (Session_ && Session_->UserId() == userId) {
        Session_->End();  // what never left joins the waiting changes first
        unsent = static_cast<int>(Session_->Waiting().Count());
        EndSession();
    } else if (const int32_t position = Store_.IndexOfUser(userId); position >= 0) {
        TPendingChanges waiting;
        if (Store_.Outbox().Read(Store_.Account(position).Email, waiting)) unsent = static_cast<int>(waiting.size());
    }
    Store_.ForgetUser(userId, true);
    Session();
    SendPendingSignOuts();
    return unsent;
}

void TSessionHost::Rejected(TAccountSession* session) {
    if (session != Session_.get()) return;
    const int32_t userId = session->UserId();
    EndSession(true);
    // Ended, the session has kept what never left with the waiting changes.
    const int unsent = static_cast<int>(session->Waiting().Count());
    // Forgotten for this run even when the file cannot be written; the
    // file keeps the rejected token, which the next start's load rejects again.
    Guarded([&] { Store_.ForgetUser(userId); }, [](const std::exception&) {});
    Follow();
    emit SessionChanged();
    emit SignedOutByService(unsent);
}

void TSessionHost::SendPendingSignOuts() {
    if (SignOuts_->Busy()) return;  // the run under way sends those added since too
    for (const std::string& token : Store_.PendingSignOuts()) {
        const auto told = [this, token] { Guarded([&] { Store_.SignOutSent(token); }, [](const std::exception&) {}); };
        SignOuts_->Run(
            this, [token](const TTovikApi& api) { api.SignOut(token); }, told,
            [told](const std::exception& error) {
                // Unreached, it is tried at the next start; any answer means the token is done with.
                const TFailureKind kind = FailureKindOf(error);
                if (kind != TFailureKind::Unreachable && kind != TFailureKind::AnswerLost) told();
            });
    }
}

}  // namespace tovik
