// The list window: the open items of the signed-in user's list as cards,
// under a header with the list's name and counts and above the composer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "account_notices.h"
#include "away_menu.h"
#include "offline_queue.h"
#include "status_line.h"
#include "tovik_models.h"
#include "undo_offer.h"

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;

namespace tovik {

class TAccountStore;
class TTovikApi;
class TCallRunner;
class TCardList;
class TItemCard;
struct TCardActions;
struct TCachedList;

class TfrmMain : public QWidget, public TStatusLine {
public:
    // Builds the window without showing it; makes no service call.
    TfrmMain(QWidget* owner, TAccountStore& store, const TTovikApi& api);
    ~TfrmMain() override;

    // Asks the service for the open list; the window shows it when it comes,
    // and failures show in the status line. A load asked for while one is
    // out is dropped; `afterLoad` then runs after that one, when it succeeds.
    void LoadList(std::function<void()> afterLoad = {});
    // Shows the active account's last good list, kept from an earlier run,
    // marked as not yet current. False when there is none.
    bool ShowCachedList();
    // A service call is out or waiting; the window shows it.
    bool Busy() const;
    // The service could not be reached; the window retries by itself.
    bool Offline() const { return OfflineSince_.isValid(); }
    QTimer* RetryTimer() const { return RetryTimer_; }
    // Makes one card per item of the last load, in the service's order.
    void RenderList();
    std::string Token() const;

    // Item actions, started from a card. Each makes at most one service
    // call and then reloads the list or writes one message.
    void CompleteItem(int32_t id);
    void SnoozeItem(int32_t id, const std::string& duration);
    void DeleteItem(int32_t id);
    void EditItem(int32_t id);
    void EditItem(const TTodoItem& item);
    void RecordProgress(TTodoItem item);
    void CopyItem(int32_t id);
    void CalendarItem(int32_t id);
    // Takes back the last finish or snooze while its message shows.
    void UndoLast();

    // The filter above the cards: shown with its text selected, or cleared and hidden.
    void ShowFilter();
    void HideFilter();

    // The composer.
    void AddFromComposer();
    void PickDue();
    void OpenAccounts();
    void OpenChat();
    void OpenDone();

    // The Dock or tray menu. Without one, closing the window ends the run and
    // a sign-out leaves the window open.
    void SetAwayMenu(TAwayMenu away) { Away_ = std::move(away); }
    void BuildAwayMenu();
    void AwayShowList();
    void AwayAddItem();
    void AwayShowDone();
    void AwayShowChat();

    // Shows what is handed over about the accounts after each good load, and
    // hands the accounts window the same.
    void UseAccountNotices(TAccountNotices notices) { Notices_ = std::move(notices); }
    // Hands the items of every good load to `watcher` (the reminders).
    void SetListWatcher(std::function<void(const TTodoItems&)> watcher) { ListWatcher_ = std::move(watcher); }
    // Reloads without disturbing the person at the window: the focus, the
    // scroll position, what is typed and the status line's message stay;
    // skipped while a call is out or a prompt is open.
    void RefreshInBackground();
    // Shows the window with the card of item `id` focused.
    void ShowItem(int32_t id);
    // Adds an item from outside the composer, which keeps what it holds; the
    // list reloads. `done` gets the added item, or null and the failure's message.
    // `added` is the service's item when `end` is Added; otherwise `text`
    // tells what became of it.
    using TAddDone = std::function<void(TAddEnd end, const TTodoItem* added, const QString& text)>;
    void AddItem(const QString& title, const QString& due, const TAddDone& done);
    // Entries of the header's context menu (reached from the header's buttons by the Menu key).
    void AddHeaderActions(const QList<QAction*>& actions);

    const TTodoItems& Items() const { return Items_; }
    const TApiUser& User() const { return User_; }
    int32_t OpenCount() const { return OpenCount_; }
    // The cards that exist: those in view and a margin, by row.
    const std::vector<TItemCard*>& Cards() const;
    bool HasPendingDue() const { return HasPendingDue_; }
    const QString& PendingDue() const { return PendingDue_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUI();
    void Relayout();
    void FormResize();
    int ListClientWidth() const;
    void HandleApiError(const std::exception& error);
    // `keptText` is what the list's kept copy is written from.
    void ShowList(TCachedList&& list, std::string keptText);
    void LoadFailed(const std::exception& error);
    void LoadEnded();
    void GoOffline();
    // Out of reach: the retries run, unless they already do.
    void StayOffline();
    // The changes of the active account that wait for the service.
    TOfflineQueue& Waiting();
    // Keeps a change that could not be sent (`unreachable` says why) or that
    // goes behind others waiting, and shows it.
    void KeepWaiting(const TPendingChange& change, const std::exception* unreachable);
    void AddedToWaiting(const QString& typed, const QString& due, const TPendingChange& change,
                        const std::exception* unreachable);
    // Sends what waits, once the service answers.
    void SendWaiting();
    // The status line counts the waiting changes, or tells why their file
    // could not be read or written; false when there is nothing to say.
    bool SayWaiting();
    bool TellWaitingProblem();
    QRect BusyBarPlace() const;
    void AbandonCalls();
    void ForgetActiveAccount();
    // Empties the header and the list: nothing of a forgotten account stays.
    void ClearShownList();
    void RememberUser();
    void ShowUser();
    void ElideHeader();
    void ScrollToItem(int32_t id);
    void ShowCounts();
    void ShowOpenCount();
    // Hands the list the items the filter lets through and counts them in the header.
    void ShowRows();
    // Shows the rows again for a changed filter; the keyboard keeps its item where it still shows.
    void ApplyFilter();
    QString FilterText() const;
    // The status line with what an action did and its "Undo" link.
    void OfferUndo(TUndoable action);
    void StatusLineChanged() override;
    void PlaceUndoLink();
    // What every action does first: a message about an earlier one ends.
    void BeginAction() { EndUndoOffer(); }
    void EndUndoOffer();
    void ClearPendingDue();
    bool CanBringBack() const { return Away_.CanBringBack && Away_.CanBringBack(); }
    std::shared_ptr<const TCardActions> MakeCardActions();
    const TTodoItem* FindItem(int32_t id) const;
    // Runs one service call with the active account's token off the window's
    // thread, then `then` on it; any failure goes to HandleApiError.
    using TAction = std::function<void(const TTovikApi&, const std::string& token)>;
    void Act(TAction call, std::function<void()> then, std::function<void(const std::exception&)> failed = {});
    // What follows a finish or a snooze of `item`: the reload, then the
    // message that offers to take it back (none for an item not on the list).
    std::function<void()> ReloadOffering(const TTodoItem* item, TUndoable (*undoable)(const TTodoItem&));

    TAccountStore& Store_;
    const TTovikApi& Api_;
    TApiUser User_;
    TTodoItems Items_;
    TTodoItems Rows_;     // what the list shows while a filter narrows it
    int ShownCount_ = 0;  // loaded items the filter lets through
    int32_t OpenCount_ = 0;
    TCallRunner* Calls_ = nullptr;
    bool LoadAsked_ = false;  // a load is out or waiting its turn
    std::vector<std::function<void()>> AfterLoad_;
    bool AddOut_ = false;          // the composer's item is being added
    std::set<int32_t> Finishing_;  // items whose completion is out, until the next list
    QDateTime OfflineSince_;       // invalid while the service answers
    int RetryStep_ = 0;
    QTimer* RetryTimer_ = nullptr;
    std::shared_ptr<const TCardActions> CardActions_;
    TAwayMenu Away_;
    TAccountNotices Notices_;
    std::function<void(const TTodoItems&)> ListWatcher_;
    bool QuietLoad_ = false;  // the load under way is a background refresh
    QString PendingDue_;
    bool HasPendingDue_ = false;
    bool HasLoaded_ = false;  // a load has succeeded: an empty list is really empty
    bool SignedOut_ = false;  // a token was rejected since the last load ended
    bool AwayBuilt_ = false;
    std::map<int32_t, QString> ChatDrafts_;  // unsent chat text, per account's room
    QString UndoText_;                       // the message of the offer to undo, while it stands
    TUndoOffer Undo_;
    TOfflineQueue Waiting_;
    QPointer<QWidget> FilterReturn_;  // where Escape sends the keyboard back
    bool FilterFromList_ = false;     // ... or the list's keyboard row, when it came from a card
    QString FullTitle_;
    QString FullSubtitle_;

    QWidget* HeaderPanel = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* SubtitleLabel = nullptr;
    QLabel* CountLabel = nullptr;
    QPushButton* AccountsButton = nullptr;
    QPushButton* ChatButton = nullptr;
    QPushButton* DoneButton = nullptr;
    QScrollArea* ListScroll = nullptr;
    TCardList* ListContent = nullptr;
    QLabel* EmptyLabel = nullptr;
    QWidget* ComposerPanel = nullptr;
    QLineEdit* Input = nullptr;
    QPushButton* DueButton = nullptr;
    QPushButton* AddButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* UndoLink = nullptr;
    QLineEdit* FilterBox = nullptr;
    QProgressBar* BusyBar = nullptr;
};

}  // namespace tovik
