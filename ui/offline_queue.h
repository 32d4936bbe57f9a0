// The active account's changes that wait for the service: which failures may
// wait, how they show in the list, and how they are sent, in the order they
// were made and each once, when the service answers again.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

#include "tovik_models.h"
#include "tovik_outbox.h"

namespace tovik {

class TCallRunner;
class TTovikApi;

// True when the request certainly never left this machine (no connection
// was made): only such a change may wait and be sent later. One whose
// answer was lost may have been carried out and is never sent again.
bool MayWaitForService(const std::exception& error);

// "1 change waiting to be sent", "2 changes waiting to be sent".
QString WaitingText(size_t count);

// How an add made outside the composer ended.
enum class TAddEnd { Added, Waiting, Failed };
// What is told of an added item that waits to be sent.
QString WaitingAddText(const QString& title);
// What is told of a change that waits, and of an action on an item whose change waits.
QString ChangeWaitingText();

// The one service call that carries `change`.
void SendChange(const TTovikApi& api, const std::string& token, const TPendingChange& change);

class TOfflineQueue {
public:
    // How a run of sending ends, told on the window's thread. `refused`
    // names each change the service refused or may not have received; those
    // are dropped.
    struct TSendEnd {
        // Nothing waits any more.
        std::function<void(const QStringList& refused)> AllSent;
        // The service went out of reach (what is left waits) or rejected
        // the account.
        std::function<void(const std::exception& error, const QStringList& refused)> Stopped;
    };

    explicit TOfflineQueue(const TOutbox& outbox) : Outbox_(outbox) {}

    // Follows the account with this address ("" for none), reading its
    // changes when it is another than before. Changes whose file cannot be
    // opened for want of the key stay in it, and are read (before the
    // changes made meanwhile) once the key can be had.
    void Follow(const std::string& email);
    // Why the changes could not be read or kept, once; empty when they could.
    QString TakeProblem() { return std::exchange(Problem_, QString()); }

    size_t Count() const { return Changes_.size(); }
    // Changes wait or are being sent: a new one goes behind them.
    bool Busy() const { return !Changes_.empty() || Sending_; }
    bool Sending() const { return Sending_; }
    // A change of item `id` waits: the item takes no other until it is sent.
    bool ChangeWaits(int32_t id) const;

    // Keeps a change behind the others, in the file too when it can be written.
    void Keep(TPendingChange change);
    // The rows of a list with the changes shown: changed items marked (an
    // edit shows its new text), waiting adds after the items.
    void ShowOn(TTodoItems& rows) const;

    // Sends the changes one by one through `runner` with `token`, each taken
    // out of the file before it goes, so that none is sent twice. A change
    // that could not leave the machine goes back first in line and the run
    // stops; one the service refuses is named and dropped.
    void Send(TCallRunner& runner, std::string token, TSendEnd end);
    // The runner dropped its calls: the run ends without a word. The change
    // that was out is first in line again when the runner told that its
    // request never left (before this is called); otherwise it is not sent
    // again. The changes are read again from the file when next followed.
    void Abandoned();

    // Reads the file that waited for the key, when the key can be had now;
    // true when it did.
    bool ReadWhenKeyComes();

private:
    void SendNext();
    void SendFailed(const TPendingChange& change, const std::exception& error);
    void EndRun();
    // A change that never left the machine, first in line again, in the file too.
    void PutBackFirst(const TPendingChange& change);
    // The first change, out of the file; none when nothing waits or the file
    // could not be written without it.
    std::optional<TPendingChange> TakeFirst();
    bool Save();

    const TOutbox& Outbox_;
    std::string Email_;
    bool Followed_ = false;
    bool Unread_ = false;  // the file is there but the key was not
    TPendingChanges Changes_;
    QString Problem_;

    bool Sending_ = false;
    int Run_ = 0;  // each run of sending, so that a dropped run's outcomes are ignored
    TCallRunner* Runner_ = nullptr;
    std::string Token_;
    TSendEnd End_;
    QStringList Refused_;
};

}  // namespace tovik
