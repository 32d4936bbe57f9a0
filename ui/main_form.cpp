#include "main_form.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "accessibility.h"
#include "busy_state.h"
#include "call_runner.h"
#include "card_list.h"
#include "chat_form.h"
#include "done_form.h"
#include "due_choice.h"
#include "elided_label.h"
#include "item_card.h"
#include "progress_form.h"
#include "prompts.h"
#include "sign_in_form.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_store.h"
#include "tovik_theme.h"
#include "widget_factory.h"

namespace tovik {

namespace {

constexpr int kHeaderHeight = 86;
constexpr int kHeaderButtonsLeft = 264;  // from the right edge: "Crossed off"
constexpr QSize kMinimumSize(360, 380);   // header, list and composer without overlaps
const QString kSignedOut = QStringLiteral("This device was signed out. Sign in again.");
constexpr int kBusyBarHeight = 3;
// Pauses between tries while the service cannot be reached; the last repeats.
constexpr int kRetrySeconds[] = {5, 15, 60, 300};

QString ClockTime(const QDateTime& at) {
    return at.toString(QStringLiteral("HH:mm"));
}

const QString kAccountsCaption = QStringLiteral("Accounts");
const QString kSignInCaption = QStringLiteral("Sign in");

// One shortcut for an action, each key once: a desktop's key theme may map
// the standard key onto a key also added by hand, and two shortcuts on one
// key are ambiguous and fire nothing.
void AddShortcut(QWidget* window, QKeySequence::StandardKey standard, const QList<QKeySequence>& more,
                 const std::function<void()>& action) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : more)
        if (!keys.contains(key)) keys << key;
    auto* shortcut = new QShortcut(window);
    shortcut->setKeys(keys);
    QObject::connect(shortcut, &QShortcut::activated, window, action);
}

// Brings the program's open modal window, if any, to the front; true when there was one.
bool RaiseOpenModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    modal->raise();
    modal->activateWindow();
    return true;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* owner, TAccountStore& store, const TTovikApi& api)
    : QWidget(owner), Store_(store), Api_(api), CardActions_(MakeCardActions()) {
    InstallAccessibility();
    BuildUI();
    Calls_ = new TCallRunner(this, Api_);
    BusyBar = AttachBusyBar(*Calls_, *this, BusyBarPlace());
    RetryTimer_ = new QTimer(this);
    RetryTimer_->setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer_->setSingleShot(true);
    connect(RetryTimer_, &QTimer::timeout, this, [this] { LoadList(); });
}

TfrmMain::~TfrmMain() {
    delete Calls_;  // nothing is delivered to a window being taken down
}

void TfrmMain::BuildUI() {
    SetUpWindow(*this, "frmMain", QStringLiteral("TovikTodo"), 460, 720);

    HeaderPanel = MakeChild<QWidget>(this, "HeaderPanel");
    SetBackground(*HeaderPanel, PaperColour);
    TitleLabel = MakePlainLabel(HeaderPanel, "TitleLabel");
    UseDisplayFont(*TitleLabel, 17);
    SubtitleLabel = MakePlainLabel(HeaderPanel, "SubtitleLabel");
    UseLabelFont(*SubtitleLabel, 8, false);
    SetTextColour(*SubtitleLabel, MutedColour);
    CountLabel = MakePlainLabel(HeaderPanel, "CountLabel");
    UseLabelFont(*CountLabel, 8, true);
    SetTextColour(*CountLabel, AccentColour);
    DoneButton = MakeButton(HeaderPanel, "DoneButton", QStringLiteral("Crossed off"));
    ChatButton = MakeButton(HeaderPanel, "ChatButton", QStringLiteral("Chat"));
    ChatButton->hide();
    connect(DoneButton, &QPushButton::clicked, this, &TfrmMain::OpenDone);
    connect(ChatButton, &QPushButton::clicked, this, &TfrmMain::OpenChat);
    AccountsButton = MakeButton(HeaderPanel, "AccountsButton", kAccountsCaption);
    connect(AccountsButton, &QPushButton::clicked, this, &TfrmMain::OpenAccounts);

    ListScroll = MakeChild<QScrollArea>(this, "ListScroll");
    ListScroll->setFrameShape(QFrame::NoFrame);
    ListScroll->setFocusPolicy(Qt::NoFocus);  // the cards are the list's tab stop; the area itself shows no focus
    ListScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListScroll->verticalScrollBar()->setTracking(true);
    SetBackground(*ListScroll->viewport(), PaperColour);
    ListContent = new TCardList(*ListScroll, CardActions_);
    ListContent->installEventFilter(this);  // arrow keys move between the cards
    SetBackground(*ListContent, PaperColour);
    EmptyLabel = MakePlainLabel(ListContent, "EmptyLabel");
    EmptyLabel->setText(QStringLiteral("Nothing open. Nothing will be emailed until you add something."));
    EmptyLabel->setWordWrap(true);
    UseLabelFont(*EmptyLabel, 9, false);
    SetTextColour(*EmptyLabel, MutedColour);
    EmptyLabel->hide();

    StatusLabel = MakePlainLabel(this, "StatusLabel");
    UseLabelFont(*StatusLabel, 8, false);
    SetTextColour(*StatusLabel, MutedColour);
    StatusLabel->hide();

    ComposerPanel = MakeChild<QWidget>(this, "ComposerPanel");
    SetBackground(*ComposerPanel, SurfaceColour);
    Input = MakeChild<QLineEdit>(ComposerPanel, "Input");
    Input->setPlaceholderText(QStringLiteral("call the dentist tomorrow 9am"));
    Input->setAccessibleName(QStringLiteral("New item"));
    Input->setAccessibleDescription(Input->placeholderText());
    Input->setFrame(false);
    UseLabelFont(*Input, 10, false);
    Input->installEventFilter(this);
    DueButton = MakeButton(ComposerPanel, "DueButton", DueCaption());
    connect(DueButton, &QPushButton::clicked, this, &TfrmMain::PickDue);
    AddButton = MakeButton(ComposerPanel, "AddButton", QStringLiteral("Add"));
    AddButton->setDefault(true);
    connect(AddButton, &QPushButton::clicked, this, &TfrmMain::AddFromComposer);

    Input->setFocus();  // typing goes to the composer once the window is active

    AddShortcut(this, QKeySequence::Quit, {}, [] { QCoreApplication::quit(); });
    AddShortcut(this, QKeySequence::Close, {}, [this] { close(); });
    AddShortcut(this, QKeySequence::Refresh, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)},
                [this] { LoadList(); });
    AddShortcut(this, QKeySequence::New, {QKeySequence(Qt::CTRL | Qt::Key_L)},
                [this] { Input->setFocus(Qt::ShortcutFocusReason); });
    setMinimumSize(kMinimumSize);

    Relayout();
}

void TfrmMain::Relayout() {
    const int W = width();
    const int H = height();
    HeaderPanel->setGeometry(0, 0, W, kHeaderHeight);
    TitleLabel->setGeometry(16, 14, W - 232, 26);
    SubtitleLabel->setGeometry(16, 40, W - 232, 18);
    CountLabel->setGeometry(16, 62, 240, 16);
    AccountsButton->setGeometry(W - 100, 14, 84, 26);
    ChatButton->setGeometry(W - 162, 14, 56, 26);
    DoneButton->setGeometry(W - kHeaderButtonsLeft, 14, 96, 26);
    ComposerPanel->setGeometry(16, H - 58, W - 32, 44);
    const int P = ComposerPanel->width();
    Input->setGeometry(12, 12, P - 190, 22);
    DueButton->setGeometry(P - 172, 8, 76, 28);
    AddButton->setGeometry(P - 88, 8, 76, 28);
    StatusLabel->setGeometry(16, H - 78, W - 32, 16);
    ListScroll->setGeometry(0, kHeaderHeight, W, H - kHeaderHeight - 84);
    if (BusyBar) BusyBar->setGeometry(BusyBarPlace());
    EmptyLabel->setGeometry(16, 24, ListClientWidth() - 32, 40);
    ElideHeader();
    ShowElided(*StatusLabel, FullStatus_, StatusLabel->width());
}

// The list's name, in the buttons' row, stops before them; the line below
// stops at its own edge. Cut texts end in "…" and show whole in tooltips.
void TfrmMain::ElideHeader() {
    const int beforeButtons = width() - kHeaderButtonsLeft - 8 - TitleLabel->x();
    ShowElided(*TitleLabel, FullTitle_, beforeButtons);
    ShowElided(*SubtitleLabel, FullSubtitle_, SubtitleLabel->width());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// Where closing only hides the window, the tray icon with its Quit entry is
// there from the first show on, whatever the first load did.
void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!AwayBuilt_ && CanBringBack()) BuildAwayMenu();
    if (Offline()) LoadList();  // shown again: try at once
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Whatever was out is dropped: nothing of it is shown or written.
    AbandonCalls();
    QWidget::closeEvent(event);
    if (!CanBringBack()) QCoreApplication::quit();
}


void TfrmMain::hideEvent(QHideEvent* event) {
    RetryTimer_->stop();
    QWidget::hideEvent(event);
}

// A card's height does not depend on its width: a resize moves and widens
// the cards there are instead of making them again.
void TfrmMain::FormResize() {
    Relayout();
    ListContent->Relayout(ListClientWidth());
}

void TfrmMain::RenderList() {
    const int focused = ListContent->FocusedRow();
    // Before a good load an empty list says nothing: the status line tells why.
    EmptyLabel->setVisible(HasLoaded_ && Items_.empty());
    ListContent->SetItems(Items_, ListClientWidth());
    // After a reload the keyboard stays where it was in the list.
    FocusCard(focused >= 0 ? focused : CurrentCard_, focused >= 0);
}

const std::vector<TItemCard*>& TfrmMain::Cards() const {
    return ListContent->Cards();
}

void TfrmMain::FocusCard(int index, bool takeFocus) {
    if (ListContent->RowCount() == 0) {
        CurrentCard_ = 0;
        return;
    }
    CurrentCard_ = std::clamp(index, 0, ListContent->RowCount() - 1);
    TItemCard* card = ListContent->SetTabStop(CurrentCard_);
    setTabOrder(Input, card);  // Tab from the composer enters the list here
    setTabOrder(card, DueButton);
    if (!takeFocus) return;
    card->setFocus(Qt::TabFocusReason);
    ListContent->ShowRow(CurrentCard_);
}

bool TfrmMain::MoveBetweenCards(int key) {
    const int at = ListContent->FocusedRow();
    if (at < 0) return false;
    const int page = ListContent->RowsPerPage();
    const int last = ListContent->RowCount() - 1;
    switch (key) {
        case Qt::Key_Up: FocusCard(at - 1, true); return true;
        case Qt::Key_Down: FocusCard(at + 1, true); return true;
        case Qt::Key_Home: FocusCard(0, true); return true;
        case Qt::Key_End: FocusCard(last, true); return true;
        case Qt::Key_PageUp: FocusCard(at - page, true); return true;
        case Qt::Key_PageDown: FocusCard(at + page, true); return true;
        default: return false;
    }
}

int TfrmMain::ListClientWidth() const {
    // Read from the scroll box itself: its viewport is only laid out once
    // the window is shown, and the first load happens before that.
    const QScrollBar* bar = ListScroll->verticalScrollBar();
    return ListScroll->width() - (bar->isVisible() ? bar->width() : 0);
}

void TfrmMain::Say(const QString& text, bool error) {
    FullStatus_ = text;
    ShowStatus(*StatusLabel, text, error ? DangerColour : SuccessColour);
    if (!text.isEmpty()) {
        QAccessibleEvent announce(StatusLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
}

std::string TfrmMain::Token() const {
    return Store_.Active().Token;
}

void TfrmMain::HandleApiError(const std::exception& error) {
    Finishing_.clear();  // a finish that failed can be tried again
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    if (api && api->IsAuthFailure()) {
        AbandonCalls();  // nothing more goes out with the rejected token
        ForgetActiveAccount();
        // The account now active, if one is left, loads in its place.
        if (Store_.HasActive())
            LoadList();
        else
            LoadEnded();
        return;
    }
    Say(QString::fromUtf8(error.what()), true);
}

// Nothing of a rejected account stays: its list, header and token go at once.
void TfrmMain::ForgetActiveAccount() {
    try {
        Store_.Forget(Store_.ActiveIndex());
    } catch (const std::exception&) {
        // Forgotten for this run; the file keeps the rejected token, which
        // the next start-up's first load rejects again.
    }
    SignedOut_ = true;
    ClearShownList();
}

void TfrmMain::ClearShownList() {
    User_ = TApiUser{};
    Items_.clear();
    OpenCount_ = 0;
    HasLoaded_ = false;
    FullTitle_.clear();
    FullSubtitle_.clear();
    ElideHeader();
    CountLabel->clear();
    ChatButton->hide();
    RenderList();
}

bool TfrmMain::Busy() const {
    return Calls_->Busy();
}

QRect TfrmMain::BusyBarPlace() const {
    return QRect(0, kHeaderHeight - kBusyBarHeight, width(), kBusyBarHeight);
}

void TfrmMain::AbandonCalls() {
    Calls_->Abandon();
    LoadAsked_ = false;
    AfterLoad_.clear();
    Finishing_.clear();
    AddOut_ = false;
    AddButton->setEnabled(true);
}

void TfrmMain::LoadList(std::function<void()> afterLoad) {
    if (!Store_.HasActive()) {
        LoadEnded();  // signed out: nothing to ask for
        return;
    }
    if (afterLoad) AfterLoad_.push_back(std::move(afterLoad));
    if (LoadAsked_) return;
    LoadAsked_ = true;
    RetryTimer_->stop();
    Calls_->Run(
        [token = Token()](const TTovikApi& api) {
            TCachedList list;
            list.Items = api.Tasks(token, list.User, list.OpenCount);
            try {
                list.HasChat = api.Chat(token, 0).Exists;
            } catch (const std::exception&) {
                list.HasChat = false;  // only the Chat button goes
            }
            list.SavedAt = std::time(nullptr);
            return list;
        },
        [this](const TCachedList& list) {
            ShowList(list);
            LoadAsked_ = false;  // a load asked for while this one was shown was dropped
            for (auto& then : std::exchange(AfterLoad_, {})) then();
            LoadEnded();
        },
        [this](const std::exception& error) {
            LoadAsked_ = false;
            QuietLoad_ = false;
            AfterLoad_.clear();
            LoadFailed(error);
            if (!LoadAsked_) LoadEnded();
        });
    User_ = TApiUser{};
}

// Show, then remember: what is on screen is always the list the actions
// use, and a profile that could not be written says so on its own.
void TfrmMain::ShowList(const TCachedList& list) {
    const bool quiet = std::exchange(QuietLoad_, false);
    QScrollBar* scroll = ListScroll->verticalScrollBar();
    const int position = scroll->value();
    const QString status = StatusLabel->isHidden() ? QString() : FullStatus_;
    const QColor statusColour = StatusLabel->palette().color(QPalette::WindowText);
    User_ = list.User;
    OpenCount_ = list.OpenCount;
    Items_ = list.Items;
    HasLoaded_ = true;
    Finishing_.clear();
    OfflineSince_ = QDateTime();
    RetryStep_ = 0;
    ShowUser();
    ChatButton->setVisible(list.HasChat);
    RenderList();
    BuildAwayMenu();
    Say(QString(), false);
    const std::string notice = Notices_.TakeNotice();
    if (!notice.empty()) Say(FromUtf8(notice), true);
    RememberUser();
    Store_.Lists().Write(Store_.Active().Email, list);
    if (quiet) {
        scroll->setValue(position);
        // A message the person has not read yet stays; a failure's is over.
        if (!status.isEmpty() && statusColour != DangerColour && FullStatus_.isEmpty()) {
            FullStatus_ = status;
            ShowStatus(*StatusLabel, status, statusColour);
        }
    }
    if (ListWatcher_) ListWatcher_(Items_);
}

void TfrmMain::RememberUser() {
    try {
        Store_.Update(Store_.ActiveIndex(), User_);
    } catch (const std::exception& e) {
        Say(QStringLiteral("The list is up to date, but the account could not be remembered: ") +
                QString::fromUtf8(e.what()),
            true);
    }
}

// After each load, good or not: the Accounts button and what a signed-out
// window shows follow whether an account is left.
void TfrmMain::LoadEnded() {
    const bool signedIn = Store_.HasActive();
    AccountsButton->setText(signedIn ? kAccountsCaption : kSignInCaption);
    if (!signedIn) ClearShownList();
    if (std::exchange(SignedOut_, false)) {
        Say(kSignedOut, true);
        // With another account left the window stays and shows its list.
        // With none, it hides only where the Dock or tray can bring it back;
        // elsewhere it stays, with the message and whatever was typed.
        if (!signedIn && CanBringBack()) close();
    }
}

bool TfrmMain::ShowCachedList() {
    if (!Store_.HasActive()) return false;
    TCachedList list;
    if (!Store_.Lists().Read(Store_.Active().Email, list)) return false;
    User_ = list.User;
    OpenCount_ = list.OpenCount;
    Items_ = std::move(list.Items);
    HasLoaded_ = true;
    ShowUser();
    ChatButton->setVisible(list.HasChat);
    RenderList();
    BuildAwayMenu();
    const QDateTime saved = QDateTime::fromSecsSinceEpoch(list.SavedAt);
    ShowStatus(*StatusLabel, QStringLiteral("Updated ") + ClockTime(saved) + QStringLiteral(" - checking\u2026"),
               MutedColour);
    return true;
}

void TfrmMain::LoadFailed(const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    if (!api || !api->IsOffline()) {
        HandleApiError(error);
        return;
    }
    if (!OfflineSince_.isValid()) OfflineSince_ = QDateTime::currentDateTime();
    // Out of reach with a list on screen: the user is told it may be old.
    // Otherwise what went wrong, in the words of the failure.
    if (HasLoaded_ && api->NeverConnected())
        Say(QStringLiteral("Offline since ") + ClockTime(OfflineSince_) +
                QStringLiteral(". Showing the list as it was."),
            true);
    else
        Say(QString::fromUtf8(error.what()), true);
    GoOffline();
}

void TfrmMain::GoOffline() {
    const int step = std::min<int>(RetryStep_, static_cast<int>(std::size(kRetrySeconds)) - 1);
    ++RetryStep_;
    if (isVisible()) RetryTimer_->start(kRetrySeconds[step] * 1000);
}

void TfrmMain::ShowUser() {
    FullTitle_ = FromUtf8(User_.DisplayTitle());
    FullSubtitle_ = User_.ListName.empty() ? IsolatedUtf8(User_.Email)
                                           : IsolatedUtf8(User_.Name) + QStringLiteral(" \u00B7 ") + IsolatedUtf8(User_.Email);
    ElideHeader();
    const QString count = QString::number(OpenCount_);
    CountLabel->setText(User_.IsPro() ? count + QStringLiteral(" open   \u00B7   PRO")
                                      : count + QStringLiteral(" open"));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListContent && event->type() == QEvent::KeyPress &&
        MoveBetweenCards(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == Input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddFromComposer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::AddFromComposer() {
    const QString typed = Input->text();
    const QString text = TrimControls(typed);
    if (text.isEmpty() || AddOut_) return;  // one add at a time: a second Return adds nothing twice
    if (!Store_.HasActive()) {
        OpenAccounts();  // signed out: the text waits in the composer
        return;
    }
    const QString due = HasPendingDue_ ? PendingDue_ : QString();
    AddOut_ = true;
    AddButton->setEnabled(false);
    Calls_->Run(
        [token = Token(), title = ToUtf8(text), when = ToUtf8(due)](const TTovikApi& api) {
            return api.AddTask(token, title, when).Id;
        },
        [this, typed, due](int32_t added) {
            AddOut_ = false;
            AddButton->setEnabled(true);
            // What was typed meanwhile stays; the added text and its due go.
            if (Input->text() == typed) Input->clear();
            if (PendingDue_ == due) ClearPendingDue();
            LoadList([this, added] { ScrollToItem(added); });
        },
        [this](const std::exception& error) {
            AddOut_ = false;
            AddButton->setEnabled(true);
            HandleApiError(error);
        });
}

void TfrmMain::ScrollToItem(int32_t id) {
    for (int row = 0; row < ListContent->RowCount(); ++row)
        if (ListContent->ItemAt(row).Id == id) ListContent->ShowRow(row);
}

void TfrmMain::ClearPendingDue() {
    HasPendingDue_ = false;
    PendingDue_.clear();
    ShowDueOnButton(*DueButton, QString());
}

void TfrmMain::PickDue() {
    QString answer;
    const bool confirmed = AskDue(this, answer);
    // The caret goes back to the item being typed, not to the Due button.
    Input->setFocus(Qt::OtherFocusReason);
    if (!confirmed) return;
    HasPendingDue_ = !answer.isEmpty();
    PendingDue_ = answer;
    ShowDueOnButton(*DueButton, answer);
}

void TfrmMain::OpenAccounts() {
    if (!TfrmSignIn::ManageAccounts(this, Store_, Api_, Notices_)) return;
    AbandonCalls();  // what was out went with the other account's token
    // The account's kept list paints first, as at start; with none kept,
    // nothing of the last account stays on screen while its list loads.
    if (!ShowCachedList()) ClearShownList();
    LoadList();
}

void TfrmMain::OpenChat() {
    TfrmChat::Show(this, Api_, Token(), ChatDrafts_[Store_.Active().UserId]);
}

void TfrmMain::OpenDone() {
    TfrmDone::Show(this, Api_, Token());
    LoadList();  // an item may have been put back
}

void TfrmMain::BuildAwayMenu() {
    if (!Away_.Install) return;
    AwayBuilt_ = true;
    // While a prompt or window of the program is open, an entry brings that
    // window forward instead: it must not reload the list under its owner.
    const auto unlessModal = [this](void (TfrmMain::*action)()) -> TDockAction {
        return [this, action] {
            if (!RaiseOpenModal()) (this->*action)();
        };
    };
    TDockAction showChat;
    if (!ChatButton->isHidden()) showChat = unlessModal(&TfrmMain::AwayShowChat);
    Away_.Install(unlessModal(&TfrmMain::AwayShowList), unlessModal(&TfrmMain::AwayAddItem),
                  unlessModal(&TfrmMain::AwayShowDone), showChat);
}

void TfrmMain::AwayShowList() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TfrmMain::RefreshInBackground() {
    if (Busy() || QApplication::activeModalWidget()) return;
    QuietLoad_ = true;
    LoadList();
}

void TfrmMain::ShowItem(int32_t id) {
    AwayShowList();
    for (int row = 0; row < ListContent->RowCount(); ++row)
        if (ListContent->ItemAt(row).Id == id) FocusCard(row, true);
}

void TfrmMain::AddItem(const QString& title, const QString& due, const TAddDone& done) {
    if (!Store_.HasActive()) return done(nullptr, QStringLiteral("Sign in to TovikTodo first."));
    Calls_->Run(
        [token = Token(), title = ToUtf8(title), when = ToUtf8(due)](const TTovikApi& api) {
            return api.AddTask(token, title, when);
        },
        [this, done](const TTodoItem& added) {
            LoadList([this, id = added.Id] { ScrollToItem(id); });
            done(&added, QString());
        },
        [this, done](const std::exception& error) {
            HandleApiError(error);
            done(nullptr, QString::fromUtf8(error.what()));
        });
}

void TfrmMain::AddHeaderActions(const QList<QAction*>& actions) {
    HeaderPanel->setContextMenuPolicy(Qt::ActionsContextMenu);
    HeaderPanel->addActions(actions);
}

void TfrmMain::AwayAddItem() {
    AwayShowList();
    if (Input->isEnabled()) Input->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::AwayShowDone() {
    AwayShowList();
    OpenDone();
}

void TfrmMain::AwayShowChat() {
    AwayShowList();
    OpenChat();
}

std::shared_ptr<const TCardActions> TfrmMain::MakeCardActions() {
    auto actions = std::make_shared<TCardActions>();
    actions->Complete = [this](const TTodoItem& item) { CompleteItem(item.Id); };
    actions->Snooze = [this](const TTodoItem& item, const std::string& duration) { SnoozeItem(item.Id, duration); };
    actions->RecordProgress = [this](TTodoItem item) { RecordProgress(std::move(item)); };
    actions->Edit = [this](const TTodoItem& item) { EditItem(item); };
    actions->Calendar = [this](const TTodoItem& item) { CalendarItem(item.Id); };
    actions->Copy = [this](const TTodoItem& item) { CopyItem(item.Id); };
    actions->Delete = [this](const TTodoItem& item) { DeleteItem(item.Id); };
    return actions;
}

const TTodoItem* TfrmMain::FindItem(int32_t id) const {
    for (const TTodoItem& item : Items_)
        if (item.Id == id) return &item;
    return nullptr;
}

void TfrmMain::Act(TAction call, std::function<void()> then) {
    Calls_->Run([call = std::move(call), token = Token()](const TTovikApi& api) { call(api, token); }, std::move(then),
                [this](const std::exception& error) { HandleApiError(error); });
}

void TfrmMain::CompleteItem(int32_t id) {
    // A second click on a card whose item is already being finished (a
    // double-click) finishes nothing more.
    if (!Finishing_.insert(id).second) return;
    Act([id](const TTovikApi& api, const std::string& token) { api.CompleteTask(token, id); },
        [this] { LoadList(); });
}

void TfrmMain::SnoozeItem(int32_t id, const std::string& duration) {
    Act([id, duration](const TTovikApi& api, const std::string& token) { api.SnoozeTask(token, id, duration); },
        [this] { LoadList(); });
}

void TfrmMain::DeleteItem(int32_t id) {
    if (!ConfirmDelete(this, QStringLiteral("Delete this item?"), QStringLiteral("It will be gone from the list for good.")))
        return;
    Act([id](const TTovikApi& api, const std::string& token) { api.DeleteTask(token, id); }, [this] { LoadList(); });
}

void TfrmMain::EditItem(int32_t id) {
    if (const TTodoItem* item = FindItem(id)) EditItem(*item);
}

void TfrmMain::EditItem(const TTodoItem& item) {
    const int32_t id = item.Id;
    const QString oldNotes = FromUtf8(item.Notes);
    QString title = FromUtf8(item.Title);
    if (!InputQuery(this, QStringLiteral("Edit item"), QStringLiteral("What it says"), title)) return;
    QString notes = oldNotes;
    if (!InputQuery(this, QStringLiteral("Edit item"), QStringLiteral("Note (optional)"), notes)) notes = oldNotes;
    Act([id, title = ToUtf8(TrimControls(title)), notes = ToUtf8(notes)](const TTovikApi& api, const std::string& token) {
            api.UpdateTask(token, id, title, notes, std::string(), false);
        },
        [this] { LoadList(); });
}

void TfrmMain::RecordProgress(TTodoItem item) {
    QString note;
    int blocks = 0;
    if (!TfrmProgress::Ask(this, FromUtf8(item.Title), note, blocks)) return;
    Act([id = item.Id, note = ToUtf8(note), blocks](const TTovikApi& api, const std::string& token) {
            api.AddProgress(token, id, note, blocks);
        },
        [this, blocks] {
            // Written after the reload; a failed reload (or a sign-out) keeps its own message.
            LoadList([this, blocks] {
                Say(blocks > 0 ? QStringLiteral("Noted. It is still on the list.")
                               : QStringLiteral("Noted work on it. It is still on the list."),
                    false);
            });
        });
}

void TfrmMain::CopyItem(int32_t id) {
    QString address;
    if (!InputQuery(this, QStringLiteral("Email a copy"), QStringLiteral("Send it to"), address)) return;
    address = TrimControls(address);
    if (address.isEmpty()) return;
    QString message;
    if (!InputQuery(this, QStringLiteral("Email a copy"), QStringLiteral("A note to go with it (optional)"), message))
        message.clear();
    Act([id, to = ToUtf8(address), message = ToUtf8(message)](const TTovikApi& api, const std::string& token) {
            api.CopyTask(token, id, to, message);
        },
        [this, address] {
            Say(QStringLiteral("Sent a copy to ") + address + QStringLiteral(". They cannot change it."), false);
        });
}

void TfrmMain::CalendarItem(int32_t id) {
    if (!FindItem(id)) return;
    Say(QStringLiteral("Calendar files open from the email or the web for now."), false);
}

}  // namespace tovik
