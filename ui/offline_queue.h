// The active account's changes that wait for the service: which failures may
// wait, how they show in the list, and how they are sent, in the order they
// were made and each once, when the service answers again.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// Unkept: it waits to be sent, but for this run only (it is not on disk).
enum class TAddEnd { Added, Waiting, Unkept, Failed };
// What is told of an added item that waits to be sent.
QString WaitingAddText(const QString& title);
// What is told of an added item that waits to be sent by this run alone: `problem` is why it is not on disk.
QString UnkeptAddText(const QString& title, const QString& problem);
// What is told of a change that may not have been sent.
QString DoubtText(const TPendingChange& change);
// What is told of a change that waits, and of an action on an item whose change waits.
QString ChangeWaitingText();

// The one service call that carries `change`.
void SendChange(const TTovikApi& api, const std::string& token, const TPendingChange& change);

class TOfflineQueue {
public:
    // How a run of sending ends, told on the window's thread. `refused`
    // names each change the service refused; those are dropped.
    struct TSendEnd {
        // Nothing waits any more that could be sent.
        std::function<void(const QStringList& refused)> AllSent;
        // The service went out of reach (what is left waits) or rejected
        // the account.
        std::function<void(const std::exception& error, const QStringList& refused)> Stopped;
        // Nothing was sent for now: another program sends the account's
        // changes, or the next could not be marked as being sent (`problem`
        // says why). The run is to be tried again later.
        std::function<void(const QString& problem, const QStringList& refused)> Deferred;
    };

    explicit TOfflineQueue(const TOutbox& outbox) : Outbox_(outbox) {}
    TOfflineQueue(const TOfflineQueue&) = delete;
    TOfflineQueue& operator=(const TOfflineQueue&) = delete;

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
    // Changes wait that a run would send, or settle.
    bool HasToSend() const;
    // A change of item `id` waits: the item takes no other until it is sent.
    bool ChangeWaits(int32_t id) const;
    // The list the session shows now, as the service last gave it (or as
    // kept from an earlier run): an add marked as being sent counts the
    // items of its title on it. One shown while changes are being sent is
    // not taken.
    void ListShown(std::shared_ptr<const TTodoItems> list);

    // Keeps a change behind the others. True once it is on disk; otherwise
    // it waits for this run only (TakeProblem says why), and goes to the
    // file as soon as the file can be written.
    bool Keep(TPendingChange change);
    // The rows of a list with the changes shown: changed items marked (an
    // edit shows its new text), waiting adds after the items.
    void ShowOn(TTodoItems& rows) const;

    // Sends the changes one by one through `runner` with `token`, while
    // this program alone holds the right to send the account's changes.
    // Each is marked in the file as being sent before it goes, and leaves
    // the file when its answer comes. A change that could not leave the
    // machine is waiting again and the run stops; one the service refuses
    // is named and dropped; one whose answer was lost stays marked. With
    // `fresh`, a list the service has just given, the changes found marked
    // when the run begins (their sender ended before the answer came) are
    // looked for in it: those it shows leave the file, the others are in
    // doubt (Doubts) and not sent again unless the user asks.
    void Send(TCallRunner& runner, std::string token, const TTodoItems* fresh, TSendEnd end);
    // The runner dropped its calls: the run ends without a word. The change
    // that was out is waiting again when the runner told that its request
    // never left (before this is called); otherwise it stays marked. The
    // changes are read again from the file when next followed.
    void Abandoned();

    // The changes that may not have been sent, oldest first.
    TPendingChanges Doubts() const;
    // A change in doubt is to be sent again, or is dropped.
    void SendAgain(const std::string& key);
    void Forget(const std::string& key);

    // Reads the file that waited for the key, when the key can be had now;
    // true when it did.
    bool ReadWhenKeyComes();

private:
    // What this run holds for the file but could not write yet.
    struct TUnwritten {
        TPendingChanges Changes;              // kept in memory alone, in order
        std::vector<std::string> Removed;     // keys answered
        std::vector<std::string> BackToWait;  // keys whose request never left
        TPendingChanges Added;                // adds the service took, not yet counted in the file
        bool Empty() const { return Changes.empty() && Removed.empty() && BackToWait.empty() && Added.empty(); }
    };

    // Runs `step` on the file as it is now, with what this run could not
    // write before applied first. False when it did not reach the disk.
    bool Commit(const std::function<bool(TPendingChanges&)>& step = {});
    bool ApplyUnwritten(TPendingChanges& changes) const;
    // The changes the file marks as being sent when a run begins, settled
    // against the fresh list.
    void Settle(const TTodoItems& fresh);
    void SendNext();
    // `carriedOut`: the service took it (not refused).
    void Answered(const TPendingChange& answered, bool carriedOut);
    int32_t SameTitledKnown(const TPendingChange& add) const;
    // Kept in memory alone: the file could not be written with it yet.
    bool HeldAlone(const std::string& key) const;
    void WaitAgain(const std::string& key);
    void SendFailed(const TPendingChange& change, const std::exception& error);
    void Stop(const std::function<void(const TSendEnd&, const QStringList&)>& tell);
    void EndRun();

    const TOutbox& Outbox_;
    std::string Email_;
    bool Followed_ = false;
    bool Unread_ = false;      // the file is there but the key was not
    TPendingChanges Changes_;  // the file as last read, with what could not be written
    TUnwritten Unwritten_;
    QString Problem_;
    std::shared_ptr<const TTodoItems> Shown_ = std::make_shared<const TTodoItems>();
    TPendingChanges AddedSinceShown_;  // adds the service took that the list shown lacks

    bool Sending_ = false;
    int Run_ = 0;  // each run of sending, so that a dropped run's outcomes are ignored
    std::shared_ptr<platform::TExclusiveFileLock> SendLock_;
    TCallRunner* Runner_ = nullptr;
    std::string Token_;
    TSendEnd End_;
    QStringList Refused_;
};

}  // namespace tovik
