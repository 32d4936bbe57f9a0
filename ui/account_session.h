// One signed-in account's working state, outside any window: its list and
// user, the kept list, the changes waiting to be sent, the offer to undo,
// the offline and retry state, its status message, and its own call runner.
// Windows show a session and hand it the user's intent; every call of the
// account goes through it, so that an answer can only ever reach the account
// whose call it was. A session that ended gets nothing more.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "call_runner.h"
#include "failure_kind.h"
#include "offline_queue.h"
#include "status_line.h"
#include "tovik_list_cache.h"
#include "tovik_models.h"
#include "tovik_store.h"
#include "undo_offer.h"

class QTimer;

namespace tovik {

// What an edit changes; what it leaves out stays as it is on the service.
struct TItemEdit {
    std::string Title;  // empty: unchanged
    bool NotesChanged = false;
    std::string Notes;
};

// The status line of the session's window.
struct TSessionStatus {
    enum class TTone { Note, Success, Error };
    QString Text;
    TTone Tone = TTone::Note;
};

class TAccountSession : public QObject {
    Q_OBJECT

public:
    // How an add ended, and what to tell of it; `added` only when Added.
    using TAddDone = std::function<void(TAddEnd end, const TTodoItem* added, const QString& text)>;

    TAccountSession(TAccountStore& store, const TTovikApi& api, TStoredAccount account);
    // Abandons the calls still out; an item change whose request never left
    // is kept with the waiting changes, to be sent by the next session of
    // the account.
    ~TAccountSession() override;
    // Abandons the calls still out, as the destructor does; nothing more is
    // shown or asked for. Called when the session stops being the account's.
    void End();

    int32_t UserId() const { return Account_.UserId; }
    const std::string& Email() const { return Account_.Email; }
    const std::string& Token() const { return Account_.Token; }

    const TApiUser& User() const { return User_; }
    const TTodoItems& Items() const { return *Items_; }
    int32_t OpenCount() const { return OpenCount_; }
    bool HasChat() const { return HasChat_; }
    // A list is known: an empty one is really empty.
    bool HasList() const { return HasList_; }
    bool Busy() const { return Calls_->Busy(); }
    bool Offline() const { return OfflineSince_.isValid(); }
    QTimer* RetryTimer() const { return RetryTimer_; }
    const TSessionStatus& Status() const { return Status_; }
    TOfflineQueue& Waiting() { return Waiting_; }
    const TUndoOffer& Undo() const { return Undo_; }
    // The rows to show: the items with the waiting changes on them.
    TTodoItems Rows() const;
    // The same, shared with the session while no change waits (no copy).
    std::shared_ptr<const TTodoItems> SharedRows() const;
    const TTodoItem* FindItem(int32_t id) const;

    // The last good list kept from an earlier run, marked as not yet
    // current. False when there is none.
    bool ShowKeptList();
    // Asks the service for the open list. A load asked for while one is out
    // is dropped; `afterLoad` then runs after that one, when it succeeds.
    void LoadList(std::function<void()> afterLoad = {});
    // A load that leaves the status message and an offer to undo standing.
    void RefreshInBackground();
    // Whether a window shows the session: the timed retries run only then.
    void SetShown(bool shown);
    // The key of the sealed files came: changes that waited unread for it
    // are shown, and sent when the service can be reached.
    void KeyCame();
    // The network came back or the machine woke: an offline session tries
    // at once, a shown list reloads quietly; nothing while a call is out.
    void TryAgainNow();

    // The user's changes of the list. Each makes at most one call, or waits
    // behind the changes that wait; the list then reloads.
    void Add(const QString& title, const QString& due, TAddDone done);
    void Complete(int32_t id);
    void Snooze(int32_t id, const std::string& duration);
    void Delete(int32_t id);
    void Edit(int32_t id, const TItemEdit& edit);
    void RecordProgress(int32_t id, const QString& note, int blocks);
    // From another window: `failedHere` hears a failure of the change there
    // (a rejected token still signs the account out).
    void Reopen(int32_t id, std::function<void()> then, TFailureHandler failedHere);
    void UpdateNotes(int32_t id, const std::string& notes, std::function<void()> then, TFailureHandler failedHere);
    void Copy(int32_t id, const QString& address, const QString& message);
    // The changes that may not have been sent (their sender ended before
    // the answer came, and the list does not show them).
    TPendingChanges Doubts() const { return Waiting_.Doubts(); }
    // The user's answer to a change in doubt: sent again, or dropped.
    void SendAgain(const std::string& key);
    void DontSendAgain(const std::string& key);
    // Takes back the last finish or snooze while its offer stands.
    void UndoLast();
    // Ends the offer to undo without a word.
    void WithdrawUndo();

    // A call of another window of this account (crossed off, chat): made
    // with the session's token on its runner, so that closing the window
    // does not drop it; `done` and `failed` run while `context` lives. A
    // rejected token signs the account out, whichever window saw it, and
    // whether or not that window is still open.
    template <class TCall, class TDone>
    void Call(QObject* context, TCall call, TDone done, std::function<void(const std::exception&)> failed) {
        const QPointer<QObject> window(context);
        Calls_->Run(
            this, [call = std::move(call), token = Token()](const TTovikApi& api) { return call(api, token); },
            [window, done = std::move(done)](auto&&... value) mutable {
                if (window) done(std::forward<decltype(value)>(value)...);
            },
            [this, window, failed = std::move(failed)](const std::exception& error) {
                if (!Rejected(error) && window && failed) failed(error);
            });
    }

    // The status line: `text` as an error or a confirmation, or a note.
    void Say(const QString& text, bool error);
    void Note(const QString& text);
    // What a window wrote in its status line itself becomes the status, told
    // to nobody: a background refresh then keeps it as it keeps its own.
    void Adopt(TSessionStatus status);

signals:
    // The list, the user or the waiting changes changed: the rows to show.
    void ListChanged();
    void StatusChanged();
    // An offer to undo began (its message is the status).
    void UndoOffered();
    void BusyChanged(bool busy);
    // A good load: its items (for reminders) and whether it was quiet.
    void Loaded(const TTodoItems& items);
    // A load ended, good or not.
    void LoadEnded();
    // The service rejected the account's token: the account is to be signed out.
    void SignedOut();
    // An item added through the composer is on the list: show it.
    void ItemAdded(int32_t id);
    // Changes came in doubt: the user is to be asked whether to send them again.
    void DoubtsChanged();

private:
    struct TLoaded;

    // The list becomes the session's: its user, items and counts.
    void Take(TCachedList&& list, std::shared_ptr<const TTodoItems> items);
    void ShowLoaded(TCachedList&& list, std::shared_ptr<const TTodoItems> items);
    // Tells the windows that the rows changed.
    void ShowList();
    void LoadFailed(const std::exception& error);
    // True when `error` rejected the token: the session is over.
    bool Rejected(const std::exception& error);
    void Failed(const std::exception& error);
    void SayStatus(TSessionStatus status);
    bool StillRemembered() const;
    void RememberUser();
    TListCache::TKeepFailed KeepFailedHere();
    // Sends a change of the list, or keeps it behind those waiting;
    // `then` follows once it was carried out.
    void Change(TPendingChange change, std::function<void()> then, TFailureHandler failedHere = {});
    // True once the change is on disk; else `problem` says why.
    bool KeepWaiting(const TPendingChange& change, bool unreachable, QString& problem);
    // With `fresh`, a list just loaded, against which changes left marked
    // as being sent are settled.
    void SendWaiting(const TTodoItems* fresh = nullptr);
    void AfterDoubt();
    bool SayWaiting();
    bool TellWaitingProblem();
    void KeepShownList(std::time_t savedAt);
    void StayOffline();
    void GoOffline();
    void OfferUndo(TUndoable action);
    std::function<void()> ReloadOffering(const TTodoItem* item, TUndoable (*undoable)(const TTodoItem&));

    TAccountStore& Store_;
    const TStoredAccount Account_;
    std::unique_ptr<TCallRunner> Calls_;
    bool Ending_ = false;  // being taken down: nothing more is shown

    TApiUser User_;
    std::shared_ptr<const TTodoItems> Items_ =
        std::make_shared<const TTodoItems>();  // shared with its kept copy's writer
    int32_t OpenCount_ = 0;
    bool HasChat_ = false;
    bool HasList_ = false;
    std::time_t ShownSavedAt_ = 0;   // when the list shown was loaded
    bool KeepWhenKeyComes_ = false;  // it could not be kept without the key
    bool LoadAsked_ = false;         // a load is out or waiting its turn
    bool QuietLoad_ = false;         // the load under way is a background refresh
    std::vector<std::function<void()>> AfterLoad_;
    size_t ShownWaiting_ = 0;     // the changes waiting when the rows were last shown
    std::set<int32_t> Changing_;  // items whose change is out, until the next list

    bool Shown_ = false;
    QDateTime OfflineSince_;  // invalid while the service answers
    int RetryStep_ = 0;
    QTimer* RetryTimer_ = nullptr;

    TOfflineQueue Waiting_;
    TUndoOffer Undo_;
    QString UndoText_;
    TSessionStatus Status_;
};

}  // namespace tovik
