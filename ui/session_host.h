// The session of the active account, and the one place that starts and
// ends sessions: switching accounts, signing one out, and the service
// rejecting a token all pass through here, whichever window saw them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "account_session.h"

namespace tovik {

class TAccountStore;
class TCallRunner;
class TTovikApi;

// "1 change waiting to be sent was not sent.", "2 changes ...".
QString UnsentText(int unsent);

class TSessionHost : public QObject {
    Q_OBJECT

public:
    TSessionHost(TAccountStore& store, const TTovikApi& api);
    // Ends the session; its changes that never left wait for the next start.
    ~TSessionHost() override;

    TAccountStore& Store() { return Store_; }
    const TTovikApi& Api() const { return Api_; }
    // The session of the store's active account; null while none is signed in.
    // A store whose active account changed gets a new session here.
    TAccountSession* Session();

    // Throws std::runtime_error when the choice could not be written; the
    // account is then the current one for this run all the same.
    void SwitchTo(int32_t userId);
    // Signs the account out on this machine at once; the service is told
    // after, or at a later start when it cannot be reached now. Its changes
    // waiting to be sent go with it: how many is returned, to be told.
    int SignOut(int32_t userId);
    // Tells the service of sign-outs that could not be sent before.
    void SendPendingSignOuts();

signals:
    // Another account's session, or none, is now the active one.
    void SessionChanged();
    // The service rejected the active account's token: it was signed out,
    // and the `unsent` changes that waited to be sent went with it.
    void SignedOutByService(int unsent);

private:
    // The session follows the store's active account; true when it changed.
    bool Follow();
    void EndSession(bool mayBeInItsOwnCall = false);
    void Rejected(TAccountSession* session);
    // The key came: an accounts file left unread for want of it is read,
    // and the session's waiting changes with it.
    void KeyCame();

    TAccountStore& Store_;
    const TTovikApi& Api_;
    std::unique_ptr<TAccountSession> Session_;
    std::vector<std::unique_ptr<TAccountSession>> Ended_;  // going once the loop turns
    std::unique_ptr<TCallRunner> SignOuts_;
};

}  // namespace tovik
