#include "main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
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

#include "busy_state.h"
#include "call_runner.h"
#include "card_filter.h"
#include "card_list.h"
#include "chat_form.h"
#include "done_form.h"
#include "due_choice.h"
#include "elided_label.h"
#include "item_card.h"
#include "offline_queue.h"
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

// A loaded list, with the text its kept copy is written from.
struct TLoadedList {
    TCachedList List;
    std::string KeptText;
};

constexpr int kHeaderHeight = 86;
constexpr int kHeaderButtonsLeft = 264;  // from the right edge: "Crossed off"
constexpr QSize kMinimumSize(360, 380);  // header, list and composer without overlaps
constexpr int kFilterHeight = 34;        // the filter's row, above the cards
const QString kSignedOut = QStringLiteral("This device was signed out. Sign in again.");
const QString kChangeWaiting = QStringLiteral("This change is waiting to be sent.");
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
    : QWidget(owner), Store_(store), Api_(api), CardActions_(MakeCardActions()), Waiting_(store.Outbox()) {
    BuildUI();
    Calls_ = new TCallRunner(this, Api_);
    BusyBar = AttachBusyBar(*Calls_, *this, BusyBarPlace());
    RetryTimer_ = new QTimer(this);
    RetryTimer_->setObjectName(QStringLiteral("RetryTimer"));
    RetryTimer_->setSingleShot(true);
    connect(RetryTimer_, &QTimer::timeout, this, [this] { LoadList(); });
}

TfrmMain::~TfrmMain() {
    // Nothing is delivered to a window being taken down; a waiting change
    // whose request never left stays first in line, in its file.
    Calls_->OnBusyChanged(nullptr);
    Calls_->Abandon();
    delete Calls_;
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
    SetStatusLabel(*StatusLabel);
    UndoLink = MakeButton(this, "UndoLink", QStringLiteral("Undo"));
    UndoLink->setAutoDefault(false);
    UndoLink->setFlat(true);
    UndoLink->setCursor(Qt::PointingHandCursor);
    UseLabelFont(*UndoLink, 8, true);
    QFont linkFont = UndoLink->font();
    linkFont.setUnderline(true);
    UndoLink->setFont(linkFont);
    // A flat button draws no focus of its own: the link is framed while it has the keyboard.
    UndoLink->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid transparent; color: %1; }"
                                           "QPushButton:focus { border-color: %1; border-radius: 3px; }")
                                .arg(AccentColour.name()));
    UndoLink->hide();
    connect(UndoLink, &QPushButton::clicked, this, &TfrmMain::UndoLast);

    FilterBox = MakeChild<QLineEdit>(this, "FilterBox");
    FilterBox->setPlaceholderText(QStringLiteral("Filter the list"));
    FilterBox->setAccessibleName(QStringLiteral("Filter"));
    FilterBox->setAccessibleDescription(QStringLiteral("Shows only the items whose title or note holds this text"));
    FilterBox->setClearButtonEnabled(true);
    UseLabelFont(*FilterBox, 9, false);
    FilterBox->installEventFilter(this);  // Escape clears and hides it
    FilterBox->hide();
    connect(FilterBox, &QLineEdit::textChanged, this, &TfrmMain::ApplyFilter);
    ListContent->installEventFilter(this);  // "/" in the list opens the filter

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
    ListContent->SetTabNeighbours(Input, DueButton);  // Tab from the composer enters the list

    Input->setFocus();  // typing goes to the composer once the window is active

    AddShortcut(this, QKeySequence::Quit, {}, [] { QCoreApplication::quit(); });
    AddShortcut(this, QKeySequence::Close, {}, [this] { close(); });
    AddShortcut(this, QKeySequence::Refresh, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)},
                [this] { LoadList(); });
    AddShortcut(this, QKeySequence::New, {QKeySequence(Qt::CTRL | Qt::Key_L)},
                [this] { Input->setFocus(Qt::ShortcutFocusReason); });
    AddShortcut(this, QKeySequence::Find, {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { ShowFilter(); });
    AddShortcut(this, QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] { UndoLast(); });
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
    const int listTop = kHeaderHeight + (FilterBox->isHidden() ? 0 : kFilterHeight);
    FilterBox->setGeometry(16, kHeaderHeight + 6, W - 32, 24);
    ListScroll->setGeometry(0, listTop, W, H - listTop - 84);
    if (BusyBar) BusyBar->setGeometry(BusyBarPlace());
    EmptyLabel->setGeometry(16, 24, ListClientWidth() - 32, 40);
    ElideHeader();
    PlaceUndoLink();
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
    // Before a good load an empty list says nothing: the status line tells why.
    ShowRows();
    EmptyLabel->setVisible(HasLoaded_ && ListContent->RowCount() == 0 && Items_.empty());
}

QString TfrmMain::FilterText() const {
    return FilterBox->isHidden() ? QString() : FoldForFilter(FilterBox->text().trimmed());
}

void TfrmMain::ShowRows() {
    const QString folded = FilterText();
    const TTodoItems* rows = &Items_;
    if (!folded.isEmpty() || Waiting().Count() > 0) {
        Rows_ = Items_;
        Waiting_.ShowOn(Rows_);
        std::erase_if(Rows_, [&folded](const TTodoItem& item) { return !PassesFilter(item, folded); });
        rows = &Rows_;
    }
    ShownCount_ = static_cast<int>(std::count_if(
        rows->begin(), rows->end(), [](const TTodoItem& item) { return item.Waiting != TItemWaiting::ToAdd; }));
    ListContent->SetItems(*rows, ListClientWidth());
    ShowOpenCount();
}

void TfrmMain::ApplyFilter() {
    const bool listHadFocus = ListContent->FocusedRow() >= 0;
    const int stop = ListContent->TabStop();
    const int32_t keep = stop < ListContent->RowCount() ? ListContent->ItemAt(stop).Id : 0;
    ShowRows();
    // The keyboard's item stays its row when it still shows; otherwise the first row takes its place.
    ListContent->FocusRow(std::max(0, ListContent->RowOfItem(keep)), listHadFocus);
}

void TfrmMain::ShowFilter() {
    QWidget* from = focusWidget();
    if (from != FilterBox) {
        FilterReturn_ = from;
        // Its card may go with the rows the filter changes: the list's keyboard row is where to return.
        FilterFromList_ = dynamic_cast<TItemCard*>(from) != nullptr;
    }
    if (FilterBox->isHidden()) {
        FilterBox->show();
        FormResize();
    }
    FilterBox->setFocus(Qt::ShortcutFocusReason);
    FilterBox->selectAll();
}

void TfrmMain::HideFilter() {
    const bool hadFocus = FilterBox->hasFocus();
    FilterBox->clear();
    FilterBox->hide();
    FormResize();
    ApplyFilter();
    if (!hadFocus) return;
    if (FilterFromList_)
        ListContent->FocusRow(ListContent->TabStop(), true);
    else if (FilterReturn_ && FilterReturn_->isVisible())
        FilterReturn_->setFocus(Qt::OtherFocusReason);
    else
        Input->setFocus(Qt::OtherFocusReason);
}

const std::vector<TItemCard*>& TfrmMain::Cards() const {
    return ListContent->Cards();
}

int TfrmMain::ListClientWidth() const {
    // Read from the scroll box itself: its viewport is only laid out once
    // the window is shown, and the first load happens before that.
    const QScrollBar* bar = ListScroll->verticalScrollBar();
    return ListScroll->width() - (bar->isVisible() ? bar->width() : 0);
}

// Any other message ends the offer to undo; the link follows the offer's message.
void TfrmMain::StatusLineChanged() {
    if (Undo_.Live() && StatusText() != UndoText_) Undo_.Withdraw();
    UndoLink->setVisible(Undo_.Live() && !StatusText().isEmpty());
    PlaceUndoLink();
}

// The link follows the message's last word; a long message is cut to leave it room.
void TfrmMain::PlaceUndoLink() {
    const int W = width();
    const int H = height();
    if (UndoLink->isHidden()) {
        StatusLabel->setGeometry(16, H - 78, W - 32, 16);
        ShowElided(*StatusLabel, StatusText(), StatusLabel->width());
        return;
    }
    const int linkWidth = UndoLink->fontMetrics().horizontalAdvance(UndoLink->text()) + 12;
    const int room = std::max(0, W - 32 - linkWidth);
    ShowElided(*StatusLabel, StatusText(), room);
    const int textWidth = std::min(room, StatusLabel->fontMetrics().horizontalAdvance(StatusLabel->text()) + 4);
    StatusLabel->setGeometry(16, H - 78, textWidth, 16);
    UndoLink->setGeometry(16 + textWidth, H - 80, linkWidth, 20);
    UndoLink->setAccessibleDescription(StatusText());
}

void TfrmMain::OfferUndo(TUndoable action) {
    UndoText_ = UndoMessage(action);
    Undo_.Offer(std::move(action));
    Say(UndoText_, false);
}

void TfrmMain::EndUndoOffer() {
    if (!Undo_.Live()) return;
    Undo_.Withdraw();
    UndoLink->hide();
    PlaceUndoLink();
}

void TfrmMain::UndoLast() {
    std::optional<TUndoable> action = Undo_.Take();
    if (!action) return;
    const bool linkHadFocus = UndoLink->hasFocus();
    Say(QString(), false);
    if (linkHadFocus) Input->setFocus(Qt::OtherFocusReason);
    Act([undo = std::move(*action)](const TTovikApi& api, const std::string& token) { SendUndo(api, token, undo); },
        [this] { LoadList(); });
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
    SayFailure(error);
}

// Nothing of a rejected account stays: its list, header and token go at once.
void TfrmMain::ForgetActiveAccount() {
    tovik::Guarded([this] { Store_.Forget(Store_.ActiveIndex()); },
                   [](const std::exception&) {
                       // Forgotten for this run; the file keeps the rejected token, which
                       // the next start-up's first load rejects again.
                   });
    Waiting_.Follow(std::string());  // its waiting changes are gone with it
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
    EndUndoOffer();
    RenderList();
    ShowCounts();
}

bool TfrmMain::Busy() const {
    return Calls_->Busy();
}

QRect TfrmMain::BusyBarPlace() const {
    return QRect(0, kHeaderHeight - kBusyBarHeight, width(), kBusyBarHeight);
}

void TfrmMain::AbandonCalls() {
    Calls_->Abandon();
    Waiting_.Abandoned();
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
            TLoadedList loaded;
            TCachedList& list = loaded.List;
            list.Items = api.Tasks(token, list.User, list.OpenCount);
            try {
                list.HasChat = api.Chat(token, 0).Exists;
            } catch (const std::exception&) {
                list.HasChat = false;  // only the Chat button goes
            }
            list.SavedAt = std::time(nullptr);
            loaded.KeptText = TListCache::TextOf(list);  // here, not on the window's thread
            return loaded;
        },
        [this](TLoadedList&& loaded) {
            ShowList(std::move(loaded.List), std::move(loaded.KeptText));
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
void TfrmMain::ShowList(TCachedList&& list, std::string keptText) {
    const bool quiet = std::exchange(QuietLoad_, false);
    QScrollBar* scroll = ListScroll->verticalScrollBar();
    const int position = scroll->value();
    const QString status = StatusText();
    const QColor statusColour = StatusColour();
    User_ = list.User;
    OpenCount_ = list.OpenCount;
    Items_ = std::move(list.Items);
    HasLoaded_ = true;
    Finishing_.clear();
    OfflineSince_ = QDateTime();
    RetryStep_ = 0;
    ShowUser();
    ChatButton->setVisible(list.HasChat);
    RenderList();
    BuildAwayMenu();
    ShowCounts();
    // A fresh finish or snooze keeps its message through a reload that follows
    // it, and a background refresh never ends an offer to undo.
    if (!Undo_.Held() && !(quiet && Undo_.Live())) Say(QString(), false);
    const std::string notice = Notices_.TakeNotice();
    if (!notice.empty()) Say(FromUtf8(notice), true);
    TellWaitingProblem();
    SendWaiting();
    RememberUser();
    Store_.Lists().Keep(Store_.Active().Email, std::move(keptText));
    if (quiet) {
        scroll->setValue(position);
        // A message the person has not read yet stays; a failure's, or a
        // note that the list is being checked, is over.
        if (!status.isEmpty() && statusColour == SuccessColour && StatusText().isEmpty())
            ShowStatusNote(status, statusColour);
    }
    if (ListWatcher_) ListWatcher_(Items_);
}

void TfrmMain::RememberUser() {
    tovik::Guarded([this] { Store_.Update(Store_.ActiveIndex(), User_); },
                   [this](const std::exception& failure) {
                       Say(QStringLiteral("The list is up to date, but the account could not be remembered: ") +
                               FailureText(failure),
                           true);
                   });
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
    ShowCounts();
    EndUndoOffer();
    const QDateTime saved = QDateTime::fromSecsSinceEpoch(list.SavedAt);
    ShowStatusNote(QStringLiteral("Updated ") + ClockTime(saved) + QStringLiteral(" - checking\u2026"), MutedColour);
    return true;
}

void TfrmMain::LoadFailed(const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    if (!api || !api->IsOffline()) {
        HandleApiError(error);
        return;
    }
    if (!OfflineSince_.isValid()) OfflineSince_ = QDateTime::currentDateTime();
    // Changes waiting to be sent are counted. Otherwise, out of reach with a
    // list on screen, the user is told it may be old; else what went wrong,
    // in the words of the failure.
    if (TellWaitingProblem() || SayWaiting()) {
        // the count of waiting changes is the message
    } else if (HasLoaded_ && api->NeverConnected()) {
        Say(QStringLiteral("Offline since ") + ClockTime(OfflineSince_) +
                QStringLiteral(". Showing the list as it was."),
            true);
    } else {
        SayFailure(error);
    }
    GoOffline();
}

void TfrmMain::StayOffline() {
    if (!OfflineSince_.isValid()) OfflineSince_ = QDateTime::currentDateTime();
    if (!RetryTimer_->isActive()) GoOffline();
}

void TfrmMain::GoOffline() {
    const int step = std::min<int>(RetryStep_, static_cast<int>(std::size(kRetrySeconds)) - 1);
    ++RetryStep_;
    if (isVisible()) RetryTimer_->start(kRetrySeconds[step] * 1000);
}

void TfrmMain::ShowUser() {
    FullTitle_ = FromUtf8(User_.DisplayTitle());
    FullSubtitle_ = User_.ListName.empty()
                        ? IsolatedUtf8(User_.Email)
                        : IsolatedUtf8(User_.Name) + QStringLiteral(" \u00B7 ") + IsolatedUtf8(User_.Email);
    ElideHeader();
    ShowOpenCount();
}

void TfrmMain::ShowOpenCount() {
    if (!HasLoaded_) return;  // a signed-out window shows no count
    const QString count = OpenCountText(ShownCount_, OpenCount_, !FilterText().isEmpty());
    CountLabel->setText(User_.IsPro() ? count + QStringLiteral("   \u00B7   PRO") : count);
}

void TfrmMain::ShowCounts() {
    if (!Away_.ShowCounts) return;
    const auto overdue =
        std::count_if(Items_.begin(), Items_.end(), [](const TTodoItem& item) { return item.Overdue; });
    Away_.ShowCounts(OpenCount_, static_cast<int>(overdue));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListContent && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text() == QStringLiteral("/")) {
        ShowFilter();
        return true;
    }
    if (watched == FilterBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        HideFilter();
        return true;
    }
    // Ctrl+Z in a text box takes back its own typing first, then the last finish or snooze.
    const auto* box = qobject_cast<QLineEdit*>(watched);
    if ((watched == Input || watched == FilterBox) && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && Undo_.Live() && !box->isUndoAvailable()) {
        event->ignore();
        return true;
    }
    if (watched == Input && IsEnterPress(*event)) {
        AddFromComposer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::AddFromComposer() {
    const QString typed = Input->text();
    const QString text = TrimControls(typed);
    if (text.isEmpty() || AddOut_) return;  // one add at a time: a second Return adds nothing twice
    BeginAction();
    if (!Store_.HasActive()) {
        OpenAccounts();  // signed out: the text waits in the composer
        return;
    }
    const QString due = HasPendingDue_ ? PendingDue_ : QString();
    const TPendingChange change{TPendingChange::TKind::Add, ToUtf8(text), ToUtf8(due), 0};
    if (Waiting().Busy()) {  // behind the changes that wait, in the order made
        AddedToWaiting(typed, due, change, nullptr);
        return;
    }
    AddOut_ = true;
    AddButton->setEnabled(false);
    Calls_->Run([token = Token(), title = ToUtf8(text),
                 when = ToUtf8(due)](const TTovikApi& api) { return api.AddTask(token, title, when).Id; },
                [this, typed, due](int32_t added) {
                    AddOut_ = false;
                    AddButton->setEnabled(true);
                    // What was typed meanwhile stays; the added text and its due go.
                    if (Input->text() == typed) Input->setText(QString());
                    if (PendingDue_ == due) ClearPendingDue();
                    LoadList([this, added] { ScrollToItem(added); });
                },
                [this, typed, due, change](const std::exception& error) {
                    AddOut_ = false;
                    AddButton->setEnabled(true);
                    if (MayWaitForService(error))
                        AddedToWaiting(typed, due, change, &error);
                    else
                        HandleApiError(error);
                });
}

void TfrmMain::AddedToWaiting(const QString& typed, const QString& due, const TPendingChange& change,
                              const std::exception* unreachable) {
    if (Input->text() == typed) Input->setText(QString());
    if (PendingDue_ == due) ClearPendingDue();
    KeepWaiting(change, unreachable);
}

void TfrmMain::ScrollToItem(int32_t id) {
    const int row = ListContent->RowOfItem(id);
    if (row >= 0) ListContent->ShowRow(row);
}

void TfrmMain::ClearPendingDue() {
    HasPendingDue_ = false;
    PendingDue_.clear();
    ShowDueOnButton(*DueButton, QString());
}

void TfrmMain::PickDue() {
    if (tovik::PickDue(this, *Input, *DueButton, PendingDue_)) HasPendingDue_ = !PendingDue_.isEmpty();
}

void TfrmMain::OpenAccounts() {
    if (!TfrmSignIn::ManageAccounts(this, Store_, Api_, Notices_)) return;
    EndUndoOffer();  // an item of the account that was active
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
    BeginAction();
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
    const int row = ListContent->RowOfItem(id);
    if (row >= 0) ListContent->FocusRow(row, true);
}

void TfrmMain::AddItem(const QString& title, const QString& due, const TAddDone& done) {
    if (!Store_.HasActive()) return done(TAddEnd::Failed, nullptr, QStringLiteral("Sign in to TovikTodo first."));
    const TPendingChange change{TPendingChange::TKind::Add, ToUtf8(title), ToUtf8(due), 0};
    const auto keep = [this, title, change, done](const std::exception* unreachable) {
        KeepWaiting(change, unreachable);
        done(TAddEnd::Waiting, nullptr, WaitingAddText(title));
    };
    if (Waiting().Busy()) return keep(nullptr);  // behind the changes that wait, in the order made
    Calls_->Run([token = Token(), title = change.Title,
                 when = change.Due](const TTovikApi& api) { return api.AddTask(token, title, when); },
                [this, done](const TTodoItem& added) {
                    LoadList([this, id = added.Id] { ScrollToItem(id); });
                    done(TAddEnd::Added, &added, QString());
                },
                [this, done, keep](const std::exception& error) {
                    if (MayWaitForService(error)) return keep(&error);
                    HandleApiError(error);
                    done(TAddEnd::Failed, nullptr, FailureText(error));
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
    // A row whose change waits to be sent takes no other until it is.
    const auto unlessWaiting = [this](auto act) {
        return [this, act](const TTodoItem& item, const auto&... rest) {
            if (item.Waiting == TItemWaiting::None)
                act(item, rest...);
            else
                Say(kChangeWaiting, true);
        };
    };
    actions->Complete = unlessWaiting([this](const TTodoItem& item) { CompleteItem(item.Id); });
    actions->Snooze =
        unlessWaiting([this](const TTodoItem& item, const std::string& duration) { SnoozeItem(item.Id, duration); });
    actions->RecordProgress = unlessWaiting([this](const TTodoItem& item) { RecordProgress(item); });
    actions->Edit = unlessWaiting([this](const TTodoItem& item) { EditItem(item); });
    actions->Calendar = unlessWaiting([this](const TTodoItem& item) { CalendarItem(item.Id); });
    actions->Copy = unlessWaiting([this](const TTodoItem& item) { CopyItem(item.Id); });
    actions->Delete = unlessWaiting([this](const TTodoItem& item) { DeleteItem(item.Id); });
    return actions;
}

const TTodoItem* TfrmMain::FindItem(int32_t id) const {
    for (const TTodoItem& item : Items_)
        if (item.Id == id) return &item;
    return nullptr;
}

void TfrmMain::Act(TAction call, std::function<void()> then, std::function<void(const std::exception&)> failed) {
    BeginAction();
    if (!failed) failed = [this](const std::exception& error) { HandleApiError(error); };
    Calls_->Run([call = std::move(call), token = Token()](const TTovikApi& api) { call(api, token); }, std::move(then),
                std::move(failed));
}

// Once the list has reloaded, the status line tells what was done and offers to take it back.
std::function<void()> TfrmMain::ReloadOffering(const TTodoItem* item, TUndoable (*undoable)(const TTodoItem&)) {
    if (!item) return [this] { LoadList(); };
    return [this, undo = undoable(*item)] { LoadList([this, undo] { OfferUndo(undo); }); };
}

void TfrmMain::CompleteItem(int32_t id) {
    // A second click on a card whose item is already being finished (a
    // double-click) finishes nothing more.
    if (Waiting().FinishWaits(id) || !Finishing_.insert(id).second) return;
    const TTodoItem* item = FindItem(id);
    const TPendingChange change{TPendingChange::TKind::Finish, item ? item->Title : std::string(), {}, id};
    if (Waiting_.Busy()) {  // behind the changes that wait, in the order made
        BeginAction();
        Finishing_.erase(id);
        KeepWaiting(change, nullptr);
        return;
    }
    Act([id](const TTovikApi& api, const std::string& token) { api.CompleteTask(token, id); },
        ReloadOffering(item, &TUndoable::Finished),
        [this, change](const std::exception& error) {
            if (!MayWaitForService(error)) {
                HandleApiError(error);
                return;
            }
            Finishing_.erase(change.Id);
            KeepWaiting(change, &error);
        });
}

TOfflineQueue& TfrmMain::Waiting() {
    Waiting_.Follow(Store_.HasActive() ? Store_.Active().Email : std::string());
    return Waiting_;
}

void TfrmMain::KeepWaiting(const TPendingChange& change, const std::exception* unreachable) {
    Waiting().Keep(change);
    RenderList();
    if (!TellWaitingProblem()) SayWaiting();
    if (Waiting_.Sending()) return;  // the run under way takes it too
    if (unreachable) {
        StayOffline();
    } else if (!RetryTimer_->isActive()) {
        SendWaiting();
    }
}

void TfrmMain::SendWaiting() {
    if (!Store_.HasActive() || Waiting().Count() == 0 || Waiting_.Sending()) return;
    TOfflineQueue::TSendEnd end;
    end.AllSent = [this](const QStringList& refused) {
        LoadList([this, refused] {
            if (!refused.isEmpty()) Say(refused.join(QLatin1Char(' ')), true);
        });
    };
    end.Stopped = [this](const std::exception& error, const QStringList& refused) {
        if (!MayWaitForService(error)) {
            HandleApiError(error);
            return;
        }
        RenderList();
        if (!refused.isEmpty())
            Say(refused.join(QLatin1Char(' ')), true);
        else if (!TellWaitingProblem())
            SayWaiting();
        StayOffline();
    };
    Waiting_.Send(*Calls_, Token(), std::move(end));
}

bool TfrmMain::SayWaiting() {
    if (Waiting().Count() == 0) return false;
    Undo_.Withdraw();
    ShowStatusNote(WaitingText(Waiting_.Count()), MutedColour);
    return true;
}

bool TfrmMain::TellWaitingProblem() {
    const QString problem = Waiting().TakeProblem();
    if (problem.isEmpty()) return false;
    Say(problem, true);
    return true;
}

void TfrmMain::SnoozeItem(int32_t id, const std::string& duration) {
    Act([id, duration](const TTovikApi& api, const std::string& token) { api.SnoozeTask(token, id, duration); },
        ReloadOffering(FindItem(id), &TUndoable::Snoozed));
}

void TfrmMain::DeleteItem(int32_t id) {
    if (!ConfirmDelete(this, QStringLiteral("Delete this item?"),
                       QStringLiteral("It will be gone from the list for good.")))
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
    Act([id, title = ToUtf8(TrimControls(title)), notes = ToUtf8(notes)](
            const TTovikApi& api,
            const std::string& token) { api.UpdateTask(token, id, title, notes, std::string(), false); },
        [this] { LoadList(); });
}

void TfrmMain::RecordProgress(TTodoItem item) {
    QString note;
    int blocks = 0;
    if (!TfrmProgress::Ask(this, FromUtf8(item.Title), note, blocks)) return;
    Act([id = item.Id, note = ToUtf8(note), blocks](
            const TTovikApi& api, const std::string& token) { api.AddProgress(token, id, note, blocks); },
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
    Act([id, to = ToUtf8(address), message = ToUtf8(message)](
            const TTovikApi& api, const std::string& token) { api.CopyTask(token, id, to, message); },
        [this, address] {
            Say(QStringLiteral("Sent a copy to ") + address + QStringLiteral(". They cannot change it."), false);
        });
}

void TfrmMain::CalendarItem(int32_t id) {
    if (!FindItem(id)) return;
    Say(QStringLiteral("Calendar files open from the email or the web for now."), false);
}

}  // namespace tovik
