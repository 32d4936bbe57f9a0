// The list window: the open items of the signed-in user's list as cards,
// under a header with the list's name and counts and above the composer.
#pragma once

#include <chrono>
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
#include "account_session.h"
#include "away_menu.h"
#include "doubt_asker.h"
#include "offline_queue.h"
#include "pace.h"
#include "session_host.h"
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
class TCardList;
class TItemCard;
struct TCardActions;
struct TCachedList;

class TfrmMain : public QWidget, public TStatusLine {
public:
    // Builds the window without showing it; makes no service call. It
    // shows the session of the host's active account, whichever that is.
    TfrmMain(QWidget* owner, TSessionHost& host);
    // The same with a host of its own.
    TfrmMain(QWidget* owner, TAccountStore& store, const TTovikApi& api);
    ~TfrmMain() override;

    TSessionHost& Host() { return Host_; }
    // The session shown; null while no account is signed in.
    TAccountSession* Session();

    // Asks the service for the open list; the window shows it when it comes,
    // and failures show in the status line. A load asked for while one is
    // out is dropped; `afterLoad` then runs after that one, when it succeeds.
    void LoadList(std::function<void()> afterLoad = {});
    // Shows the active account's last good list, kept from an earlier run,
    // marked as not yet current. False when there is none.
    bool ShowCachedList();
    // A service call of the session is out or waiting; the window shows it.
    bool Busy();
    // The service could not be reached; the session retries by itself.
    bool Offline();
    QTimer* RetryTimer();
    // Makes one card per row of the session's list, in the service's order.
    void RenderList();
    std::string Token();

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
    // Shows the list window and brings it forward with the activation token
    // another start or a notification handed over (none: it asks for attention).
    void ShowListWith(const QString& activationToken);
    void AwayAddItem();
    void AwayShowDone();
    void AwayShowChat();

    // Shows what is handed over about the accounts after each good load, and
    // hands the accounts window the same.
    void UseAccountNotices(TAccountNotices notices) { Notices_ = std::move(notices); }
    // How often the chat window it opens refreshes.
    void UseChatRefresh(std::chrono::milliseconds every) { ChatRefresh_ = every; }
    // Hands the items of every good load, with the account's user, to `watcher` (the reminders).
    using TListWatcher = std::function<void(int32_t userId, const TTodoItems&)>;
    void SetListWatcher(TListWatcher watcher) { ListWatcher_ = std::move(watcher); }
    // Reloads without disturbing the person at the window: the focus, the
    // scroll position, what is typed and the status line's message stay;
    // skipped while a call is out or a prompt is open.
    void RefreshInBackground();
    // Shows the window with the card of item `id` focused, brought forward as ShowListWith does.
    void ShowItem(int32_t id, const QString& activationToken = QString());
    // Adds an item from outside the composer, which keeps what it holds; the
    // list reloads. `done` tells how it ended: `added` is the service's item
    // when `end` is Added; otherwise `text` tells what became of it.
    using TAddDone = TAccountSession::TAddDone;
    void AddItem(const QString& title, const QString& due, const TAddDone& done);
    // Entries of the header's context menu (reached from the header's buttons by the Menu key).
    void AddHeaderActions(const QList<QAction*>& actions);
    // Leaves the window as a signed-out one shows: "Sign in" and no list.
    // A message already in the status line stays.
    void ShowSignedOut();

    const TTodoItems& Items();
    const TApiUser& User();
    int32_t OpenCount();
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
    void PlaceHeaderButtons();
    void FormResize();
    int ListClientWidth() const;
    // Follows the host's session: shows the new one, or the signed-out state.
    void SessionChanged();
    void Bind(TAccountSession* session);
    void ShowStatus();
    // A message of the window's own, kept as the session's status.
    void SayHere(const QString& text, bool error);
    // The session a prompt was asked for, when it still shows here.
    TAccountSession* StillAsked(const QPointer<TAccountSession>& asked);
    void ListChanged();
    void LoadEnded();
    void SignedOutByService(int unsent);
    QRect BusyBarPlace() const;
    int HeaderButtonsLeft_ = 264;  // from the right edge: where "Crossed off" starts
    // Empties the header and the list: nothing of a forgotten account stays.
    void ClearShownList();
    void ShowUser();
    void ElideHeader();
    void ScrollToItem(int32_t id);
    void ShowCounts();
    void ShowOpenCount();
    // Hands the list the rows the filter lets through and counts them in the header.
    void ShowRows();
    // Shows the rows again for a changed filter; the keyboard keeps its item where it still shows.
    void ApplyFilter();
    QString FilterText() const;
    void StatusLineChanged() override;
    void PlaceUndoLink();
    void ClearPendingDue();
    bool CanBringBack() const { return Away_.CanBringBack && Away_.CanBringBack(); }
    std::shared_ptr<const TCardActions> MakeCardActions();
    const TTodoItem* FindItem(int32_t id);
    // The composer's add has ended: what was typed meanwhile stays.
    void ComposerAddEnded(const QString& typed, const QString& due, TAddEnd end);

    std::unique_ptr<TSessionHost> OwnedHost_;
    TSessionHost& Host_;
    QPointer<TAccountSession> Shown_;  // the session the window shows
    std::vector<QMetaObject::Connection> Bound_;
    std::shared_ptr<const TTodoItems> Rows_;  // what the list shows
    int32_t RenderedFor_ = 0;                 // the user whose list the cards show
    int ShownCount_ = 0;                      // loaded items the filter lets through
    bool AddOut_ = false;                     // the composer's item is being added
    std::shared_ptr<const TCardActions> CardActions_;
    TAwayMenu Away_;
    TAccountNotices Notices_;
    TDoubtAsker Doubts_{*this};  // changes that may not have been sent
    TListWatcher ListWatcher_;
    QString PendingDue_;
    bool HasPendingDue_ = false;
    bool AwayBuilt_ = false;
    bool SeenGoodLoad_ = false;              // a list came from the service in this run
    std::map<int32_t, QString> ChatDrafts_;  // unsent chat text, per account's room
    std::chrono::milliseconds ChatRefresh_ = TPace().ChatRefresh;
    QPointer<QWidget> FilterReturn_;  // where Escape sends the keyboard back
    bool FilterFromList_ = false;     // ... or the list's keyboard row, when it came from a card
    QString FullTitle_;
    QString FullSubtitle_;
    TApiUser NoUser_;
    TTodoItems NoItems_;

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
