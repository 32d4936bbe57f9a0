#include "main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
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
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <utility>

#include "account_session.h"
#include "busy_state.h"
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
#include "window_activation.h"

namespace tovik {

namespace {

constexpr int kHeaderHeight = 86;
constexpr QSize kMinimumSize(360, 380);  // header, list and composer without overlaps
constexpr int kFilterHeight = 34;        // the filter's row, above the cards
QString SignedOutText() {
    return QCoreApplication::translate("TfrmMain", "This device was signed out. Sign in again.");
}
constexpr int kBusyBarHeight = 3;

QString AccountsCaption() {
    return QCoreApplication::translate("TfrmMain", "Accounts");
}
QString SignInCaption() {
    return QCoreApplication::translate("TfrmMain", "Sign in");
}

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
    BringForward(*modal, {});
    return true;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* owner, TSessionHost& host) : QWidget(owner), Host_(host), CardActions_(MakeCardActions()) {
    BuildUI();
    BusyBar = MakeBusyBar(*this, BusyBarPlace());
    Host_.Session();  // the first one is shown below, and loads when asked to
    // Another account's session: its kept list paints first, as at start;
    // with none kept, nothing of the last account stays while its list loads.
    connect(&Host_, &TSessionHost::SessionChanged, this, [this] {
        SessionChanged();
        if (!Shown_) return;
        if (!Shown_->HasList()) Shown_->ShowKeptList();
        Shown_->LoadList();
    });
    connect(&Host_, &TSessionHost::SignedOutByService, this, &TfrmMain::SignedOutByService);
    SessionChanged();
}

TfrmMain::TfrmMain(QWidget* owner, TAccountStore& store, const TTovikApi& api)
    : TfrmMain(owner, *new TSessionHost(store, api)) {
    OwnedHost_.reset(&Host_);
}

TfrmMain::~TfrmMain() {
    Bind(nullptr);
    // An owned host goes first: its session's last words reach no window.
    disconnect(&Host_, nullptr, this, nullptr);
    OwnedHost_.reset();
}

TAccountSession* TfrmMain::Session() {
    return Host_.Session();
}

void TfrmMain::SessionChanged() {
    TAccountSession* session = Host_.Session();
    if (session == Shown_) return;
    Bind(session);
    AccountsButton->setText(session ? AccountsCaption() : SignInCaption());
    Relayout();
    if (!session) {
        ClearShownList();
        return;
    }
    session->SetShown(isVisible());
    ListChanged();
    ShowStatus();
}

void TfrmMain::Bind(TAccountSession* session) {
    for (const auto& connection : Bound_) disconnect(connection);
    Bound_.clear();
    Shown_ = session;
    ShowBusy(*BusyBar, *this, session && session->Busy());
    if (!session) return;
    Bound_ = {
        connect(session, &TAccountSession::ListChanged, this, &TfrmMain::ListChanged),
        connect(session, &TAccountSession::StatusChanged, this, &TfrmMain::ShowStatus),
        connect(session, &TAccountSession::UndoOffered, this, &TfrmMain::ShowStatus),
        connect(session, &TAccountSession::BusyChanged, this, [this](bool busy) { ShowBusy(*BusyBar, *this, busy); }),
        connect(session, &TAccountSession::LoadEnded, this, &TfrmMain::LoadEnded),
        connect(session, &TAccountSession::ItemAdded, this, &TfrmMain::ScrollToItem),
        connect(session, &TAccountSession::DoubtsChanged, this, [this, session] { Doubts_.Ask(session); }),
        connect(session, &TAccountSession::Loaded, this,
                [this, session](const TTodoItems& items) {
                    SeenGoodLoad_ = true;
                    const std::string notice = Notices_.TakeNotice();
                    if (!notice.empty()) session->Say(FromUtf8(notice), true);
                    if (ListWatcher_) ListWatcher_(session->UserId(), items);
                }),
    };
}

// What the session's status says, with the "Undo" link while its offer stands.
void TfrmMain::ShowStatus() {
    if (!Shown_) return;
    const TSessionStatus& status = Shown_->Status();
    const bool offer = Shown_->Undo().Live() && !status.Text.isEmpty();
    if (!offer && UndoLink->hasFocus()) Input->setFocus(Qt::OtherFocusReason);
    UndoLink->setVisible(offer);
    switch (status.Tone) {
        case TSessionStatus::TTone::Note:
            ShowStatusNote(status.Text, MutedColour);
            break;
        case TSessionStatus::TTone::Success:
        case TSessionStatus::TTone::Error:
            Say(status.Text, status.Tone == TSessionStatus::TTone::Error);
            break;
    }
}

// The same session's list again keeps its scroll position (a reload, or
// one made in the background); the focus stays with its item.
void TfrmMain::ListChanged() {
    if (!Shown_) return;
    QScrollBar* scroll = ListScroll->verticalScrollBar();
    const int position = scroll->value();
    ShowUser();
    ChatButton->setVisible(Shown_->HasChat());
    RenderList();
    if (RenderedFor_ == Shown_->UserId()) scroll->setValue(position);
    RenderedFor_ = Shown_->UserId();
    if (Shown_->HasList()) BuildAwayMenu();
    ShowCounts();
    Doubts_.Ask(Shown_);
}

// Shown or hidden, the session's retries follow; shown again, an offline list tries at once.
// Where closing only hides the window, the tray icon with its Quit entry is
// there from the first show on, whatever the first load did.
void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!AwayBuilt_ && CanBringBack()) BuildAwayMenu();
    if (Shown_) Shown_->SetShown(true);
}

// Closing only hides the window: the session's calls and changes go on.
void TfrmMain::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!CanBringBack()) QCoreApplication::quit();
}

void TfrmMain::hideEvent(QHideEvent* event) {
    if (Shown_) Shown_->SetShown(false);
    QWidget::hideEvent(event);
}

void TfrmMain::RenderList() {
    ShowRows();
    // Before a good load an empty list says nothing: the status line tells why.
    EmptyLabel->setVisible(Shown_ && Shown_->HasList() && ListContent->RowCount() == 0 && Shown_->Items().empty());
}

void TfrmMain::ShowRows() {
    const QString folded = FilterText();
    std::shared_ptr<const TTodoItems> rows = Shown_ ? Shown_->SharedRows() : std::make_shared<const TTodoItems>();
    if (!folded.isEmpty()) {
        TTodoItems passing;
        std::copy_if(rows->begin(), rows->end(), std::back_inserter(passing),
                     [&folded](const TTodoItem& item) { return PassesFilter(item, folded); });
        rows = std::make_shared<const TTodoItems>(std::move(passing));
    }
    ShownCount_ = static_cast<int>(std::count_if(
        rows->begin(), rows->end(), [](const TTodoItem& item) { return item.Waiting != TItemWaiting::ToAdd; }));
    // The list looks at the rows it had until it has the new ones.
    const std::shared_ptr<const TTodoItems> before = std::exchange(Rows_, std::move(rows));
    ListContent->SetItems(*Rows_, ListClientWidth());
    ShowOpenCount();
}

// The session's message shows; one written here becomes the session's, and
// ends its offer to undo.
void TfrmMain::StatusLineChanged() {
    if (Shown_ && StatusText() != Shown_->Status().Text) {
        const QColor colour = StatusColour();
        Shown_->Adopt({StatusText(), colour == DangerColour    ? TSessionStatus::TTone::Error
                                     : colour == SuccessColour ? TSessionStatus::TTone::Success
                                                               : TSessionStatus::TTone::Note});
    }
    UndoLink->setVisible(Shown_ && Shown_->Undo().Live() && !StatusText().isEmpty());
    PlaceUndoLink();
}

void TfrmMain::UndoLast() {
    if (!Shown_ || !Shown_->Undo().Live()) return;
    const bool linkHadFocus = UndoLink->hasFocus();
    if (linkHadFocus) Input->setFocus(Qt::OtherFocusReason);
    Shown_->UndoLast();
}

std::string TfrmMain::Token() {
    TAccountSession* session = Session();
    return session ? session->Token() : std::string();
}

bool TfrmMain::Busy() {
    TAccountSession* session = Session();
    return session && session->Busy();
}

bool TfrmMain::Offline() {
    TAccountSession* session = Session();
    return session && session->Offline();
}

QTimer* TfrmMain::RetryTimer() {
    TAccountSession* session = Session();
    return session ? session->RetryTimer() : nullptr;
}

const TTodoItems& TfrmMain::Items() {
    return Shown_ ? Shown_->Items() : NoItems_;
}

const TApiUser& TfrmMain::User() {
    return Shown_ ? Shown_->User() : NoUser_;
}

int32_t TfrmMain::OpenCount() {
    return Shown_ ? Shown_->OpenCount() : 0;
}

void TfrmMain::ClearShownList() {
    FullTitle_.clear();
    FullSubtitle_.clear();
    ElideHeader();
    CountLabel->clear();
    ChatButton->hide();
    UndoLink->hide();
    RenderList();
    ShowCounts();
}

QRect TfrmMain::BusyBarPlace() const {
    return QRect(0, kHeaderHeight - kBusyBarHeight, width(), kBusyBarHeight);
}

void TfrmMain::LoadList(std::function<void()> afterLoad) {
    if (TAccountSession* session = Session())
        session->LoadList(std::move(afterLoad));
    else
        LoadEnded();  // signed out: nothing to ask for
}

bool TfrmMain::ShowCachedList() {
    TAccountSession* session = Session();
    return session && session->ShowKeptList();
}

// After each load, good or not: the Accounts button follows whether an account is left.
void TfrmMain::LoadEnded() {
    AccountsButton->setText(Session() ? AccountsCaption() : SignInCaption());
    Relayout();
}

void TfrmMain::ShowSignedOut() {
    AccountsButton->setText(SignInCaption());
    Relayout();
    ClearShownList();
}

// With another account left the window stays and shows its list. With
// none, it hides only where the Dock or tray can bring it back, and only
// once it had shown a list: a start whose first load is rejected keeps the
// window, so that the person sees why. Elsewhere it stays, with the
// message and whatever was typed.
void TfrmMain::SignedOutByService(int unsent) {
    // Changes that waited for the account went with it: the person is told.
    const QString told = unsent == 0 ? SignedOutText() : SignedOutText() + QLatin1Char(' ') + UnsentText(unsent);
    SayHere(told, true);
    if (TAccountSession* session = Session()) {
        // It stays after the list of the account now active has loaded.
        session->LoadList([session, told] { session->Say(told, true); });
        return;
    }
    ShowSignedOut();
    if (CanBringBack() && SeenGoodLoad_ && isVisible()) close();
}

void TfrmMain::SayHere(const QString& text, bool error) {
    if (TAccountSession* session = Session())
        session->Say(text, error);
    else
        Say(text, error);
}

void TfrmMain::ShowUser() {
    const TApiUser& user = User();
    FullTitle_ = FromUtf8(user.DisplayTitle());
    FullSubtitle_ = user.ListName.empty()
                        ? IsolatedUtf8(user.Email)
                        : IsolatedUtf8(user.Name) + QStringLiteral(" \u00B7 ") + IsolatedUtf8(user.Email);
    ElideHeader();
    ShowOpenCount();
}

void TfrmMain::ShowOpenCount() {
    if (!Shown_ || !Shown_->HasList()) return;  // a signed-out window shows no count
    const QString count = OpenCountText(ShownCount_, Shown_->OpenCount(), !FilterText().isEmpty());
    //: The mark of a paid account beside the count of open items
    CountLabel->setText(Shown_->User().IsPro()
                            ? count + QStringLiteral("   \u00B7   ") + QCoreApplication::translate("TfrmMain", "PRO")
                            : count);
    Relayout();
}

void TfrmMain::ShowCounts() {
    if (!Away_.ShowCounts) return;
    const TTodoItems& items = Items();
    const auto overdue = std::count_if(items.begin(), items.end(), [](const TTodoItem& item) { return item.Overdue; });
    Away_.ShowCounts(OpenCount(), static_cast<int>(overdue));
}

void TfrmMain::AddFromComposer() {
    const QString typed = Input->text();
    const QString text = TrimControls(typed);
    if (text.isEmpty() || AddOut_) return;  // one add at a time: a second Return adds nothing twice
    TAccountSession* session = Session();
    if (!session) {
        OpenAccounts();  // signed out: the text waits in the composer
        return;
    }
    const QString due = HasPendingDue_ ? PendingDue_ : QString();
    AddOut_ = true;
    AddButton->setEnabled(false);
    session->Add(text, due,
                 [window = QPointer<TfrmMain>(this), typed, due](TAddEnd end, const TTodoItem*, const QString&) {
                     if (window) window->ComposerAddEnded(typed, due, end);
                 });
}

void TfrmMain::ComposerAddEnded(const QString& typed, const QString& due, TAddEnd end) {
    AddOut_ = false;
    AddButton->setEnabled(true);
    if (end == TAddEnd::Failed) return;  // the text and its due stay for another try
    // What was typed meanwhile stays; the added text and its due go, without an undo step.
    if (Input->text() == typed) Input->setText(QString());
    if (PendingDue_ == due) ClearPendingDue();
}

void TfrmMain::OpenAccounts() {
    // A new account's session loads as it starts; the same one chosen again reloads.
    TfrmSignIn::OpenAccounts(this, Host_, Notices_, [this] { LoadList(); });
}

void TfrmMain::OpenChat() {
    if (TAccountSession* session = Session())
        TfrmChat::Open(this, *session, ChatDrafts_[session->UserId()], ChatRefresh_);
}

void TfrmMain::OpenDone() {
    TAccountSession* session = Session();
    if (!session) return;
    session->WithdrawUndo();
    // An item may have been put back there.
    TfrmDone::Open(this, *session, [session = QPointer<TAccountSession>(session)] {
        if (session) session->LoadList();
    });
}

void TfrmMain::RefreshInBackground() {
    if (QApplication::activeModalWidget()) return;
    if (TAccountSession* session = Session()) session->RefreshInBackground();
}

void TfrmMain::ShowItem(int32_t id, const QString& activationToken) {
    ShowListWith(activationToken);
    const int row = ListContent->RowOfItem(id);
    if (row >= 0) ListContent->FocusRow(row, true);
}

void TfrmMain::AddItem(const QString& title, const QString& due, const TAddDone& done) {
    TAccountSession* session = Session();
    if (!session)
        return done(TAddEnd::Failed, nullptr, QCoreApplication::translate("TfrmMain", "Sign in to TovikTodo first."));
    session->Add(title, due, done);
}

const TTodoItem* TfrmMain::FindItem(int32_t id) {
    TAccountSession* session = Session();
    return session ? session->FindItem(id) : nullptr;
}

void TfrmMain::CompleteItem(int32_t id) {
    if (TAccountSession* session = Session()) session->Complete(id);
}

void TfrmMain::SnoozeItem(int32_t id, const std::string& duration) {
    if (TAccountSession* session = Session()) session->Snooze(id, duration);
}

// A prompt's answer acts on the account it was asked for: when another
// account's session took the window meanwhile (a sign-out, a switch from a
// notice), nothing is done, and the person is told.
TAccountSession* TfrmMain::StillAsked(const QPointer<TAccountSession>& asked) {
    TAccountSession* now = Session();
    if (asked && asked == now) return now;
    // With no account left, the window says it was signed out. The word
    // stays through the load of the account now shown.
    const QString told = QCoreApplication::translate(
        "TfrmMain", "Nothing was changed: the account changed while the question was open.");
    if (now) {
        now->Say(told, true);
        now->LoadList([now, told] { now->Say(told, true); });
    }
    return nullptr;
}

void TfrmMain::DeleteItem(int32_t id) {
    const QPointer<TAccountSession> asked = Session();
    if (!ConfirmDelete(this, QCoreApplication::translate("TfrmMain", "Delete this item?"),
                       QCoreApplication::translate("TfrmMain", "It will be gone from the list for good.")))
        return;
    if (TAccountSession* session = StillAsked(asked)) session->Delete(id);
}

void TfrmMain::EditItem(int32_t id) {
    if (const TTodoItem* item = FindItem(id)) EditItem(*item);
}

// Only what the person changed is sent: a note changed elsewhere since the
// list was shown stays when only the title was edited, and the other way round.
void TfrmMain::EditItem(const TTodoItem& item) {
    const QString oldTitle = FromUtf8(item.Title);
    const QString oldNotes = FromUtf8(item.Notes);
    const int32_t id = item.Id;
    const QPointer<TAccountSession> asked = Session();
    QString title = oldTitle;
    if (!InputQuery(this, QCoreApplication::translate("TfrmMain", "Edit item"),
                    //: Label of the item's text in the edit prompt
                    QCoreApplication::translate("TfrmMain", "What it says"), title))
        return;
    QString notes = oldNotes;
    if (!InputQuery(this, QCoreApplication::translate("TfrmMain", "Edit item"),
                    QCoreApplication::translate("TfrmMain", "Note (optional)"), notes))
        notes = oldNotes;
    TItemEdit edit;
    const QString trimmed = TrimControls(title);
    if (trimmed != oldTitle) edit.Title = ToUtf8(trimmed);
    edit.NotesChanged = notes != oldNotes;
    edit.Notes = ToUtf8(notes);
    if (edit.Title.empty() && !edit.NotesChanged) return;  // nothing to tell the service
    if (TAccountSession* session = StillAsked(asked)) session->Edit(id, edit);
}

void TfrmMain::RecordProgress(TTodoItem item) {
    QString note;
    int blocks = 0;
    const QPointer<TAccountSession> asked = Session();
    if (!TfrmProgress::Ask(this, FromUtf8(item.Title), note, blocks)) return;
    if (TAccountSession* session = StillAsked(asked)) session->RecordProgress(item.Id, note, blocks);
}

void TfrmMain::CopyItem(int32_t id) {
    QString address;
    const QPointer<TAccountSession> asked = Session();
    if (!InputQuery(this, QCoreApplication::translate("TfrmMain", "Email a copy"),
                    QCoreApplication::translate("TfrmMain", "Send it to"), address))
        return;
    address = TrimControls(address);
    if (address.isEmpty()) return;
    QString message;
    if (!InputQuery(this, QCoreApplication::translate("TfrmMain", "Email a copy"),
                    QCoreApplication::translate("TfrmMain", "A note to go with it (optional)"), message))
        message.clear();
    if (TAccountSession* session = StillAsked(asked)) session->Copy(id, address, message);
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
    //: Button: opens the window of the finished items
    DoneButton = MakeButton(HeaderPanel, "DoneButton", QCoreApplication::translate("TfrmMain", "Crossed off"));
    ChatButton = MakeButton(HeaderPanel, "ChatButton", QCoreApplication::translate("TfrmMain", "Chat"));
    ChatButton->hide();
    connect(DoneButton, &QPushButton::clicked, this, &TfrmMain::OpenDone);
    connect(ChatButton, &QPushButton::clicked, this, &TfrmMain::OpenChat);
    AccountsButton = MakeButton(HeaderPanel, "AccountsButton", AccountsCaption());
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
    EmptyLabel->setText(
        QCoreApplication::translate("TfrmMain", "Nothing open. Nothing will be emailed until you add something."));
    EmptyLabel->setWordWrap(true);
    UseLabelFont(*EmptyLabel, 9, false);
    SetTextColour(*EmptyLabel, MutedColour);
    EmptyLabel->hide();

    StatusLabel = MakePlainLabel(this, "StatusLabel");
    UseLabelFont(*StatusLabel, 8, false);
    SetTextColour(*StatusLabel, MutedColour);
    SetStatusLabel(*StatusLabel);
    UndoLink = MakeButton(this, "UndoLink", QCoreApplication::translate("TfrmMain", "Undo"));
    UndoLink->setAutoDefault(false);
    UndoLink->setFlat(true);
    UndoLink->setCursor(Qt::PointingHandCursor);
    UseLabelFont(*UndoLink, 8, true);
    QFont linkFont = UndoLink->font();
    linkFont.setUnderline(true);
    UndoLink->setFont(linkFont);
    // A flat button draws no focus of its own: the link is framed while it has the keyboard.
    SetStyleSheetIn(*UndoLink,
                    QStringLiteral("QPushButton { border: 1px solid transparent; color: %1; }"
                                   "QPushButton:focus { border-color: %1; border-radius: 3px; }"),
                    AccentColour);
    UndoLink->hide();
    connect(UndoLink, &QPushButton::clicked, this, &TfrmMain::UndoLast);

    FilterBox = MakeChild<QLineEdit>(this, "FilterBox");
    FilterBox->setPlaceholderText(QCoreApplication::translate("TfrmMain", "Filter the list"));
    FilterBox->setAccessibleName(QCoreApplication::translate("TfrmMain", "Filter"));
    FilterBox->setAccessibleDescription(
        QCoreApplication::translate("TfrmMain", "Shows only the items whose title or note holds this text"));
    FilterBox->setClearButtonEnabled(true);
    for (QToolButton* clear : FilterBox->findChildren<QToolButton*>())
        clear->setAccessibleName(QCoreApplication::translate("TfrmMain", "Clear the filter"));
    UseLabelFont(*FilterBox, 9, false);
    FilterBox->installEventFilter(this);  // Escape clears and hides it
    FilterBox->hide();
    connect(FilterBox, &QLineEdit::textChanged, this, &TfrmMain::ApplyFilter);
    ListContent->installEventFilter(this);  // "/" in the list opens the filter

    ComposerPanel = MakeChild<QWidget>(this, "ComposerPanel");
    SetBackground(*ComposerPanel, SurfaceColour);
    Input = MakeChild<QLineEdit>(ComposerPanel, "Input");
    //: An example of an item typed with its due time, in the box where items are typed. Tovik reads due
    //: times in English only, so "tomorrow 9am" stays as it is.
    Input->setPlaceholderText(QCoreApplication::translate("TfrmMain", "call the dentist tomorrow 9am"));
    Input->setAccessibleName(QCoreApplication::translate("TfrmMain", "New item"));
    Input->setAccessibleDescription(Input->placeholderText());
    Input->setFrame(false);
    UseLabelFont(*Input, 10, false);
    Input->installEventFilter(this);
    DueButton = MakeButton(ComposerPanel, "DueButton", DueCaption());
    connect(DueButton, &QPushButton::clicked, this, &TfrmMain::PickDue);
    AddButton = MakeButton(ComposerPanel, "AddButton", QCoreApplication::translate("TfrmMain", "Add"));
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
    Place(*HeaderPanel, 0, 0, W, kHeaderHeight);
    PlaceHeaderButtons();
    Place(*TitleLabel, 16, 14, W - 232, 26);
    Place(*SubtitleLabel, 16, 40, W - 232, 18);
    Place(*CountLabel, 16, 62, std::min(W - 32, CaptionWidth(*CountLabel, CountLabel->text(), 240, 2)), 16);
    Place(*ComposerPanel, 16, H - 58, W - 32, 44);
    PlaceComposer(*ComposerPanel, *Input, *DueButton, *AddButton);
    const int listTop = kHeaderHeight + (FilterBox->isHidden() ? 0 : kFilterHeight);
    Place(*FilterBox, 16, kHeaderHeight + 6, W - 32, 24);
    Place(*ListScroll, 0, listTop, W, H - listTop - 84);
    if (BusyBar) Place(*BusyBar, BusyBarPlace());
    Place(*EmptyLabel, 16, 24, ListClientWidth() - 32, 40);
    ElideHeader();
    PlaceUndoLink();
}

// "Crossed off", "Chat" and "Accounts" from the right edge, each as wide as
// its caption needs.
void TfrmMain::PlaceHeaderButtons() {
    int left = width() - 16;
    const std::pair<QPushButton*, int> buttons[] = {{AccountsButton, 84}, {ChatButton, 56}, {DoneButton, 96}};
    for (const auto& [button, least] : buttons) {
        const int buttonWidth = CaptionWidth(*button, least);
        left -= buttonWidth;
        Place(*button, left, 14, buttonWidth, 26);
        left -= 6;
    }
    HeaderButtonsLeft_ = width() - left - 6;
}

// The list's name, in the buttons' row, stops before them; the line below
// stops at its own edge. Cut texts end in "…" and show whole in tooltips.
void TfrmMain::ElideHeader() {
    const int beforeButtons = width() - HeaderButtonsLeft_ - 8 - 16;
    ShowElided(*TitleLabel, FullTitle_, beforeButtons);
    ShowElided(*SubtitleLabel, FullSubtitle_, SubtitleLabel->width());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

// A card's height does not depend on its width: a resize moves and widens
// the cards there are instead of making them again.
void TfrmMain::FormResize() {
    Relayout();
    ListContent->Relayout(ListClientWidth());
}

QString TfrmMain::FilterText() const {
    return FilterBox->isHidden() ? QString() : FoldForFilter(FilterBox->text().trimmed());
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

// The link follows the message's last word; a long message is cut to leave it room.
void TfrmMain::PlaceUndoLink() {
    const int W = width();
    const int H = height();
    if (UndoLink->isHidden()) {
        Place(*StatusLabel, 16, H - 78, W - 32, 16);
        ShowElided(*StatusLabel, StatusText(), StatusLabel->width());
        return;
    }
    const int linkWidth = UndoLink->fontMetrics().horizontalAdvance(UndoLink->text()) + 12;
    const int room = std::max(0, W - 32 - linkWidth);
    ShowElided(*StatusLabel, StatusText(), room);
    const int textWidth = std::min(room, StatusLabel->fontMetrics().horizontalAdvance(StatusLabel->text()) + 4);
    Place(*StatusLabel, 16, H - 78, textWidth, 16);
    Place(*UndoLink, 16 + textWidth, H - 80, linkWidth, 20);
    UndoLink->setAccessibleDescription(StatusText());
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
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && Shown_ && Shown_->Undo().Live() &&
        !box->isUndoAvailable()) {
        event->ignore();
        return true;
    }
    if (watched == Input && IsEnterPress(*event)) {
        AddFromComposer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
    ShowListWith({});
}

void TfrmMain::ShowListWith(const QString& activationToken) {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    BringForward(*this, activationToken);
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
                SayHere(ChangeWaitingText(), true);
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

void TfrmMain::CalendarItem(int32_t id) {
    if (!FindItem(id)) return;
    SayHere(QCoreApplication::translate("TfrmMain", "Calendar files open from the email or the web for now."), false);
}

}  // namespace tovik
