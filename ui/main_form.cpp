#include "main_form.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "accessibility.h"
#include "busy_cursor.h"
#include "card_filter.h"
#include "chat_form.h"
#include "done_form.h"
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
constexpr int kCardGap = 10;
constexpr int kFilterHeight = 34;  // the filter's row, above the cards
const QString kDueCaption = QStringLiteral("Due\u2026");
const QString kSignedOut = QStringLiteral("This device was signed out. Sign in again.");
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
}

TfrmMain::~TfrmMain() {
    ClearCards();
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
    ListContent = MakeChild<QWidget>(nullptr, "ListContent");
    ListContent->installEventFilter(this);  // arrow keys move between the cards
    SetBackground(*ListContent, PaperColour);
    ListScroll->setWidget(ListContent);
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
    UndoLink = MakeButton(this, "UndoLink", QStringLiteral("Undo"));
    UndoLink->setAutoDefault(false);
    UndoLink->setFlat(true);
    UndoLink->setCursor(Qt::PointingHandCursor);
    UseLabelFont(*UndoLink, 8, true);
    QFont linkFont = UndoLink->font();
    linkFont.setUnderline(true);
    UndoLink->setFont(linkFont);
    QPalette linkColours = UndoLink->palette();
    linkColours.setColor(QPalette::ButtonText, AccentColour);
    UndoLink->setPalette(linkColours);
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

    ComposerPanel = MakeChild<QWidget>(this, "ComposerPanel");
    SetBackground(*ComposerPanel, SurfaceColour);
    Input = MakeChild<QLineEdit>(ComposerPanel, "Input");
    Input->setPlaceholderText(QStringLiteral("call the dentist tomorrow 9am"));
    Input->setAccessibleName(QStringLiteral("New item"));
    Input->setAccessibleDescription(Input->placeholderText());
    Input->setFrame(false);
    UseLabelFont(*Input, 10, false);
    Input->installEventFilter(this);
    DueButton = MakeButton(ComposerPanel, "DueButton", kDueCaption);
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
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!CanBringBack()) QCoreApplication::quit();
}

// A card's height does not depend on its width: a resize moves and widens
// the cards there are instead of making them again.
void TfrmMain::FormResize() {
    Relayout();
    LayoutCards();
}

void TfrmMain::RenderList() {
    const int focused = FocusedCardIndex();
    ClearCards();
    // Before a good load an empty list says nothing: the status line tells why.
    EmptyLabel->setVisible(HasLoaded_ && Items_.empty());
    Cards_.reserve(Items_.size());
    ListContent->setUpdatesEnabled(false);
    for (const TTodoItem& item : Items_) Cards_.push_back(new TItemCard(ListContent, item, CardActions_));
    ApplyFilter();
    ListContent->setUpdatesEnabled(true);
    // After a reload the keyboard stays where it was in the list.
    FocusCard(focused >= 0 ? focused : CurrentCard_, focused >= 0);
}

std::vector<TItemCard*> TfrmMain::ShownCards() const {
    std::vector<TItemCard*> shown;
    for (TItemCard* card : Cards_)
        if (!card->isHidden()) shown.push_back(card);
    return shown;
}

QString TfrmMain::FilterText() const {
    return FilterBox->isHidden() ? QString() : FoldForFilter(FilterBox->text().trimmed());
}

void TfrmMain::ApplyFilter() {
    const QString folded = FilterText();
    TItemCard* focused = nullptr;
    for (TItemCard* card : Cards_)
        if (card->hasFocus()) focused = card;
    for (TItemCard* card : Cards_) card->setVisible(PassesFilter(card->Item(), folded));
    LayoutCards();
    ShowOpenCount();
    // The keyboard's card stays when it still shows; otherwise the first shown card takes its place.
    const std::vector<TItemCard*> shown = ShownCards();
    const auto at = std::find(shown.begin(), shown.end(), focused);
    if (at != shown.end())
        FocusCard(static_cast<int>(at - shown.begin()), false);
    else
        FocusCard(focused ? 0 : CurrentCard_, false);
}

void TfrmMain::ShowFilter() {
    QWidget* from = focusWidget();
    if (from != FilterBox) FilterReturn_ = from;
    if (FilterBox->isHidden()) {
        FilterBox->show();
        Relayout();
        LayoutCards();
    }
    FilterBox->setFocus(Qt::ShortcutFocusReason);
    FilterBox->selectAll();
}

void TfrmMain::HideFilter() {
    const bool hadFocus = FilterBox->hasFocus();
    FilterBox->clear();
    FilterBox->hide();
    Relayout();
    ApplyFilter();
    if (!hadFocus) return;
    if (FilterReturn_ && FilterReturn_->isVisible())
        FilterReturn_->setFocus(Qt::OtherFocusReason);
    else
        Input->setFocus(Qt::OtherFocusReason);
}

int TfrmMain::FocusedCardIndex() const {
    const std::vector<TItemCard*> shown = ShownCards();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->hasFocus()) return static_cast<int>(i);
    return -1;
}

// `index` counts the shown cards only: the keyboard skips what the filter hides.
void TfrmMain::FocusCard(int index, bool takeFocus) {
    // Only the keyboard gives a card the focus: a click on one leaves the caret where it was.
    for (TItemCard* card : Cards_) card->setFocusPolicy(Qt::NoFocus);
    const std::vector<TItemCard*> shown = ShownCards();
    if (shown.empty()) {
        CurrentCard_ = 0;
        return;
    }
    CurrentCard_ = std::clamp(index, 0, static_cast<int>(shown.size()) - 1);
    TItemCard* card = shown[static_cast<size_t>(CurrentCard_)];
    card->setFocusPolicy(Qt::TabFocus);
    setTabOrder(Input, card);  // Tab from the composer enters the list here
    setTabOrder(card, DueButton);
    if (!takeFocus) return;
    card->setFocus(Qt::TabFocusReason);
    ListScroll->ensureWidgetVisible(card, 0, 8);
}

bool TfrmMain::MoveBetweenCards(int key) {
    const int at = FocusedCardIndex();
    if (at < 0) return false;
    const int page = std::max(1, ListScroll->viewport()->height() / (58 + kCardGap));
    const int last = static_cast<int>(ShownCards().size()) - 1;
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

void TfrmMain::LayoutCards() {
    const int S = ListClientWidth();
    int y = 8;
    for (TItemCard* card : ShownCards()) {
        const int height = TItemCard::HeightFor(card->Item());
        card->setGeometry(16, y, S - 36, height);
        y += height + kCardGap;
    }
    // At least as tall as the list area, so that the empty-list text shows.
    ListContent->resize(S, std::max(y, ListScroll->height()));
}

int TfrmMain::ListClientWidth() const {
    // Read from the scroll box itself: its viewport is only laid out once
    // the window is shown, and the first load happens before that.
    const QScrollBar* bar = ListScroll->verticalScrollBar();
    return ListScroll->width() - (bar->isVisible() ? bar->width() : 0);
}

void TfrmMain::ClearCards() {
    // A card may be running the handler that led here; it goes once that
    // handler has returned.
    for (TItemCard* card : Cards_) {
        card->hide();
        card->deleteLater();
    }
    Cards_.clear();
}

void TfrmMain::Say(const QString& text, bool error) {
    Undo_.Withdraw();
    WriteStatus(text, error ? DangerColour : SuccessColour);
}

void TfrmMain::WriteStatus(const QString& text, const QColor& colour) {
    FullStatus_ = text;
    UndoLink->setVisible(Undo_.Live() && !text.isEmpty());
    ShowStatus(*StatusLabel, text, colour);
    PlaceUndoLink();
    if (!text.isEmpty()) {
        QAccessibleEvent announce(StatusLabel, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
}

// The link follows the message's last word; a long message is cut to leave it room.
void TfrmMain::PlaceUndoLink() {
    const int W = width();
    const int H = height();
    if (UndoLink->isHidden()) {
        StatusLabel->setGeometry(16, H - 78, W - 32, 16);
        ShowElided(*StatusLabel, FullStatus_, StatusLabel->width());
        return;
    }
    const int linkWidth = UndoLink->fontMetrics().horizontalAdvance(UndoLink->text()) + 12;
    const int room = std::max(0, W - 32 - linkWidth);
    ShowElided(*StatusLabel, FullStatus_, room);
    const int textWidth = std::min(room, StatusLabel->fontMetrics().horizontalAdvance(StatusLabel->text()) + 4);
    StatusLabel->setGeometry(16, H - 78, textWidth, 16);
    UndoLink->setGeometry(16 + textWidth, H - 80, linkWidth, 20);
    UndoLink->setAccessibleDescription(FullStatus_);
}

void TfrmMain::OfferUndo(TUndoable action) {
    const QString message = UndoMessage(action);
    Undo_.Offer(std::move(action));
    WriteStatus(message, SuccessColour);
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
    Guarded([&] {
        SendUndo(Api_, Token(), *action);
        LoadList();
    });
}

std::string TfrmMain::Token() const {
    return Store_.Active().Token;
}

void TfrmMain::HandleApiError(const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    if (api && api->IsAuthFailure()) {
        ForgetActiveAccount();
        if (!Loading_) LoadList();  // a load in progress moves on by itself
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
    EndUndoOffer();
    RenderList();
    ShowCounts();
}

bool TfrmMain::LoadList() {
    if (Loading_) return false;
    bool loaded = false;
    {
        const QScopedValueRollback loading(Loading_, true);
        BusyCursor busy;
        // A rejected token forgets its account; the account now active, if
        // one is left, loads in its place.
        int32_t accounts = -1;
        while (!loaded && Store_.HasActive() && Store_.Count() != accounts) {
            accounts = Store_.Count();
            loaded = FetchAndShow();
        }
    }
    const bool signedIn = Store_.HasActive();
    AccountsButton->setText(signedIn ? kAccountsCaption : kSignInCaption);
    if (!signedIn) ClearShownList();
    if (std::exchange(SignedOut_, false)) {
        Say(kSignedOut, true);
        // Hidden only where the Dock or tray can bring it back; elsewhere
        // the window stays, with the message and whatever was typed.
        if (CanBringBack()) close();
    }
    return loaded;
}

// Fetch, then show, then remember: what is on screen is always the list the
// actions use, and a profile that could not be written says so on its own.
bool TfrmMain::FetchAndShow() {
    User_ = TApiUser{};
    TApiUser user;
    int32_t openCount = 0;
    TTodoItems items;
    try {
        items = Api_.Tasks(Token(), user, openCount);
    } catch (const std::exception& e) {
        HandleApiError(e);
        return false;
    }
    User_ = std::move(user);
    OpenCount_ = openCount;
    Items_ = std::move(items);
    HasLoaded_ = true;
    ShowUser();
    ProbeChat();
    RenderList();
    BuildAwayMenu();
    ShowCounts();
    // A fresh finish or snooze keeps its message through a reload that follows it.
    if (!Undo_.Held()) Say(QString(), false);
    const std::string notice = Store_.TakeNotice();  // told once, after the first good load
    if (!notice.empty()) Say(FromUtf8(notice), true);
    RememberUser();
    return true;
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

void TfrmMain::ShowUser() {
    FullTitle_ = FromUtf8(User_.DisplayTitle());
    FullSubtitle_ = User_.ListName.empty() ? IsolatedUtf8(User_.Email)
                                           : IsolatedUtf8(User_.Name) + QStringLiteral(" \u00B7 ") + IsolatedUtf8(User_.Email);
    ElideHeader();
    ShowOpenCount();
}

void TfrmMain::ShowOpenCount() {
    if (!HasLoaded_) return;  // a signed-out window shows no count
    const QString count = OpenCountText(static_cast<int>(ShownCards().size()), OpenCount_, !FilterText().isEmpty());
    CountLabel->setText(User_.IsPro() ? count + QStringLiteral("   \u00B7   PRO") : count);
}

void TfrmMain::ShowCounts() {
    if (!Away_.ShowCounts) return;
    const auto overdue = std::count_if(Items_.begin(), Items_.end(), [](const TTodoItem& item) { return item.Overdue; });
    Away_.ShowCounts(OpenCount_, static_cast<int>(overdue));
}

void TfrmMain::ProbeChat() {
    try {
        ChatButton->setVisible(Api_.Chat(Token(), 0).Exists);
    } catch (const std::exception&) {
        ChatButton->hide();
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListContent && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (MoveBetweenCards(key->key())) return true;
        if (key->text() == QStringLiteral("/")) {
            ShowFilter();
            return true;
        }
    }
    if (watched == FilterBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        HideFilter();
        return true;
    }
    // Ctrl+Z in the composer takes back its own typing first, then the last finish or snooze.
    if (watched == Input && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && Undo_.Live() && !Input->isUndoAvailable()) {
        event->ignore();
        return true;
    }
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
    const QString text = TrimControls(Input->text());
    if (text.isEmpty()) return;
    BeginAction();
    if (!Store_.HasActive()) {
        OpenAccounts();  // signed out: the text waits in the composer
        return;
    }
    const QString due = HasPendingDue_ ? PendingDue_ : QString();
    try {
        const TTodoItem added = Api_.AddTask(Token(), ToUtf8(text), ToUtf8(due));
        Input->clear();
        ClearPendingDue();
        if (LoadList()) ScrollToItem(added.Id);
    } catch (const std::exception& e) {
        HandleApiError(e);
    }
}

void TfrmMain::ScrollToItem(int32_t id) {
    for (TItemCard* card : Cards_)
        if (card->Item().Id == id) ListScroll->ensureWidgetVisible(card, 0, 8);
}

void TfrmMain::ClearPendingDue() {
    HasPendingDue_ = false;
    PendingDue_.clear();
    DueButton->setText(kDueCaption);
    DueButton->setToolTip(QString());
    DueButton->setAccessibleName(QString());
}

void TfrmMain::PickDue() {
    QString answer = QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const bool confirmed =
        InputQuery(this, QStringLiteral("Due date"),
                   QStringLiteral("When is it due?\nA date and time, or words like \"friday 9am\" or \"tomorrow\"."),
                   answer);
    // The caret goes back to the item being typed, not to the Due button.
    Input->setFocus(Qt::OtherFocusReason);
    if (!confirmed) return;
    answer = TrimControls(answer);
    if (answer.isEmpty()) {
        ClearPendingDue();
        return;
    }
    HasPendingDue_ = true;
    PendingDue_ = answer;
    QStyleOptionButton face;
    face.initFrom(DueButton);
    const int room = DueButton->style()->subElementRect(QStyle::SE_PushButtonContents, &face, DueButton).width();
    DueButton->setText(ButtonCaption(answer, DueButton->font(), room));
    DueButton->setToolTip(PlainToolTip(answer));
    DueButton->setAccessibleName(QStringLiteral("Due ") + answer);
}

void TfrmMain::OpenAccounts() {
    if (!TfrmSignIn::ManageAccounts(this, Store_, Api_)) return;
    EndUndoOffer();  // an item of the account that was active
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

void TfrmMain::Guarded(const std::function<void()>& call) {
    BeginAction();
    try {
        call();
    } catch (const std::exception& e) {
        HandleApiError(e);
    }
}

void TfrmMain::CompleteItem(int32_t id) {
    const TTodoItem* item = FindItem(id);
    std::optional<TUndoable> undo;
    if (item) undo = TUndoable::Finished(*item);
    Guarded([&] {
        Api_.CompleteTask(Token(), id);
        if (LoadList() && undo) OfferUndo(std::move(*undo));
    });
}

void TfrmMain::SnoozeItem(int32_t id, const std::string& duration) {
    const TTodoItem* item = FindItem(id);
    std::optional<TUndoable> undo;
    if (item) undo = TUndoable::Snoozed(*item);
    Guarded([&] {
        Api_.SnoozeTask(Token(), id, duration);
        if (LoadList() && undo) OfferUndo(std::move(*undo));
    });
}

void TfrmMain::DeleteItem(int32_t id) {
    if (!ConfirmDelete(this, QStringLiteral("Delete this item?"), QStringLiteral("It will be gone from the list for good.")))
        return;
    Guarded([&] {
        Api_.DeleteTask(Token(), id);
        LoadList();
    });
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
    Guarded([&] {
        Api_.UpdateTask(Token(), id, ToUtf8(TrimControls(title)), ToUtf8(notes), std::string(), false);
        LoadList();
    });
}

void TfrmMain::RecordProgress(TTodoItem item) {
    QString note;
    int blocks = 0;
    if (!TfrmProgress::Ask(this, FromUtf8(item.Title), note, blocks)) return;
    Guarded([&] {
        Api_.AddProgress(Token(), item.Id, ToUtf8(note), blocks);
        // A failed reload (or a sign-out) keeps its own message in the status line.
        if (!LoadList()) return;
        Say(blocks > 0 ? QStringLiteral("Noted. It is still on the list.")
                       : QStringLiteral("Noted work on it. It is still on the list."),
            false);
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
    Guarded([&] {
        Api_.CopyTask(Token(), id, ToUtf8(address), ToUtf8(message));
        Say(QStringLiteral("Sent a copy to ") + address + QStringLiteral(". They cannot change it."), false);
    });
}

void TfrmMain::CalendarItem(int32_t id) {
    if (!FindItem(id)) return;
    Say(QStringLiteral("Calendar files open from the email or the web for now."), false);
}

}  // namespace tovik
