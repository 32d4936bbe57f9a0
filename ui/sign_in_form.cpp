/*
 * Signs an account in with an emailed code or a password, and lists the stored accounts so that
 * one can be used or signed out. PrimaryClick serves each step: CodeSent_ and PasswordMode_ decide
 * whether it asks for a code, checks one or sends a password. The requests run through Calls_, and
 * their callbacks move the form to its next step or show the failure. A sign-in ends in SignedIn,
 * which stores the account before it closes the window. Whatever shows or hides a control must be
 * followed by Relayout, which positions everything and sets the window's size.
 */
#include "sign_in_form.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "busy_state.h"
#include "call_runner.h"
#include "session_host.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_store.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

namespace tovik {

namespace {

constexpr int kWidth = 420;
// Holds only until the first Relayout, which fixes the height to what the visible controls need.
constexpr int kInitialHeight = 470;
constexpr int kMargin = 24;

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text) {
    QLabel* caption = MakePlainLabel(parent, name, text);
    UseLabelFont(*caption, 7, true);
    SetTextColour(*caption, MutedColour);
    return caption;
}

QString RowText(const TStoredAccount& account) {
    return IsolatedUtf8(account.DisplayTitle()) + QStringLiteral("  \u00B7  ") + IsolatedUtf8(account.Email);
}

}  // namespace

// Blocks until the window closes. The result is what the store says, not how the window was
// closed: cancelled while an account is active, it is still true.
bool TfrmSignIn::SignIn(QWidget* owner, TAccountStore& store, const TTovikApi& api, const TAccountNotices& notices) {
    {
        TfrmSignIn window(owner, store, api);
        window.UseAccountNotices(notices);
        PlaceOnScreen(window);
        window.exec();
    }
    return store.HasActive();
}

bool TfrmSignIn::ManageAccounts(QWidget* owner, TAccountStore& store, const TTovikApi& api,
                                const TAccountNotices& notices) {
    // The account itself, not its position: signing out the active one of
    // two leaves the other at the same position.
    const TStoredAccount before = store.Active();
    TfrmSignIn window(owner, store, api);
    window.UseAccountNotices(notices);
    window.setWindowTitle(QCoreApplication::translate("TfrmSignIn", "Accounts"));
    PlaceOnScreen(window);
    window.exec();
    const TStoredAccount after = store.Active();
    // The token is compared too, because signing in again to the same account can change it alone.
    // Choosing the account that was already active changes neither, and counts through
    // AccountChosen.
    return after.UserId != before.UserId || after.Token != before.Token || window.AccountChosen();
}

// Returns at once, with the window still open. `host` is kept by reference until the window
// finishes, so it must outlive it.
void TfrmSignIn::OpenAccounts(QWidget* owner, TSessionHost& host, const TAccountNotices& notices,
                              std::function<void()> changed) {
    const TStoredAccount before = host.Store().Active();
    auto* window = new TfrmSignIn(owner, host.Store(), host.Api(), &host);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->UseAccountNotices(notices);
    window->setWindowTitle(QCoreApplication::translate("TfrmSignIn", "Accounts"));
    connect(window, &QDialog::finished, window, [window, &host, before, changed = std::move(changed)] {
        const TStoredAccount after = host.Store().Active();
        // Comes before `changed`, so that the callback already finds the new session in place.
        host.Session();  // a sign-in in the window makes its account the active one
        if ((after.UserId != before.UserId || after.Token != before.Token || window->AccountChosen()) && changed)
            changed();
    });
    PlaceOnScreen(*window);
    window->open();
}

// `host` may be null; switching and signing out then go straight to the store, and no unsent
// changes are counted.
TfrmSignIn::TfrmSignIn(QWidget* owner, TAccountStore& store, const TTovikApi& api, TSessionHost* host)
    : QDialog(owner), Store_(store), Host_(host), Calls_(new TCallRunner(api)) {
    Calls_->setParent(this);
    BuildUI();
    AttachBusyBar(*Calls_, *this, QRect(0, 0, kWidth, 3));
    // Must follow BuildUI, which creates the controls without positions; this fills the list and
    // lays them out for the first time.
    RefreshAccounts();
}

// Callers use this before PlaceOnScreen, so that a notice that wraps has already changed the
// height when the window is placed.
void TfrmSignIn::UseAccountNotices(const TAccountNotices& notices) {
    Notices_ = notices;
    const std::string notice = Notices_.TakeNotice();
    if (!notice.empty()) Say(FromUtf8(notice), true);
}

void TfrmSignIn::BuildUI() {
    SetUpWindow(*this, "frmSignIn", QStringLiteral("TovikTodo"), kWidth, kInitialHeight);

    TitleLabel = MakePlainLabel(this, "TitleLabel", QStringLiteral("TovikTodo"));
    UseDisplayFont(*TitleLabel, 20);
    TaglineLabel = MakePlainLabel(
        this, "TaglineLabel",
        QCoreApplication::translate("TfrmSignIn", "The todo list that comes to you. Sign in to run it from here."));
    TaglineLabel->setWordWrap(true);
    UseLabelFont(*TaglineLabel, 9, false);
    SetTextColour(*TaglineLabel, MutedColour);
    EmailCaption = MakeCaption(this, "EmailCaption", QCoreApplication::translate("TfrmSignIn", "EMAIL"));
    EmailEdit = MakeChild<QLineEdit>(this, "EmailEdit");
    EmailEdit->setPlaceholderText(QStringLiteral("you@example.com"));
    EmailEdit->setAccessibleName(QCoreApplication::translate("TfrmSignIn", "Email"));
    EmailEdit->setAccessibleDescription(EmailEdit->placeholderText());
    SecondCaption = MakeCaption(this, "SecondCaption", QCoreApplication::translate("TfrmSignIn", "PASSWORD"));
    SecondCaption->hide();
    SecondEdit = MakeChild<QLineEdit>(this, "SecondEdit");
    SecondEdit->setEchoMode(QLineEdit::Password);
    SecondEdit->hide();
    PrimaryButton = MakeButton(this, "PrimaryButton", QCoreApplication::translate("TfrmSignIn", "Email me a code"));
    PrimaryButton->setDefault(true);
    connect(PrimaryButton, &QPushButton::clicked, this, &TfrmSignIn::PrimaryClick);
    SwitchButton = MakeButton(this, "SwitchButton", QCoreApplication::translate("TfrmSignIn", "I have a password"));
    connect(SwitchButton, &QPushButton::clicked, this, &TfrmSignIn::SwitchModeClick);
    StatusLabel = MakePlainLabel(this, "StatusLabel", QString());
    StatusLabel->setWordWrap(true);
    UseLabelFont(*StatusLabel, 8, false);
    SetStatusLabel(*StatusLabel);
    //: Caption, in capitals, of the accounts remembered on this computer
    ListCaption = MakeCaption(this, "ListCaption", QCoreApplication::translate("TfrmSignIn", "ON THIS PC"));
    AccountList = MakeChild<QListWidget>(this, "AccountList");
    AccountList->setSelectionMode(QAbstractItemView::SingleSelection);
    AccountList->setAccessibleName(QCoreApplication::translate("TfrmSignIn", "Accounts on this PC"));
    AccountList->installEventFilter(this);  // Return on a row uses that account
    //: Button: switches to the account chosen in the list above
    UseButton = MakeButton(this, "UseButton", QCoreApplication::translate("TfrmSignIn", "Use this one"));
    connect(UseButton, &QPushButton::clicked, this, &TfrmSignIn::UseAccountClick);
    SignOutButton = MakeButton(this, "SignOutButton", QCoreApplication::translate("TfrmSignIn", "Sign out"));
    connect(SignOutButton, &QPushButton::clicked, this, &TfrmSignIn::RemoveAccountClick);
    CloseButton = MakeButton(this, "CloseButton", QCoreApplication::translate("TfrmSignIn", "Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The buttons as wide as their captions need; the window widens for a
// translation that runs longer.
void TfrmSignIn::Relayout() {
    const int useWidth = CaptionWidth(*UseButton, 110);
    const int signOutWidth = CaptionWidth(*SignOutButton, 100);
    const int closeWidth = CaptionWidth(*CloseButton, 100);
    // With buttons of 110, 100 and 100 the row needs 24 + 110 + 8 + 100 + 8 + 100 + 24 = 374, so
    // kWidth (420) holds. With 150, 140 and 130 it needs 484, and the window widens to that.
    const int W = std::max(kWidth, kMargin + useWidth + 8 + signOutWidth + 8 + closeWidth + kMargin);
    setFixedWidth(W);
    const int width = W - 2 * kMargin;
    int y = 20;
    auto place = [&](QWidget* widget, int height, int gap) {
        // A hidden control takes neither space nor gap. Asking isVisible instead would skip
        // everything before the window is first shown, when no child is visible yet.
        if (widget->isHidden()) return;
        Place(*widget, kMargin, y, width, height);
        y += height + gap;
    };
    // With no accounts, no second field and both wrapping labels at their least height, y runs 20,
    // 56, 108, 126, 164, 204, 242, 286, and the window ends up 338 high. The list with its caption
    // adds 102, the second field with its caption 56.
    place(TitleLabel, 34, 2);
    place(TaglineLabel, std::max(34, TaglineLabel->heightForWidth(width)), 18);
    place(EmailCaption, 14, 4);
    place(EmailEdit, 26, 12);
    place(SecondCaption, 14, 4);
    place(SecondEdit, 26, 12);
    place(PrimaryButton, 32, 8);
    place(SwitchButton, 26, 12);
    place(StatusLabel, std::max(32, StatusLabel->heightForWidth(width)), 12);
    ListCaption->setHidden(Store_.Count() == 0);
    place(ListCaption, 14, 4);
    const int closeLeft = W - kMargin - closeWidth;
    if (!AccountList->isHidden()) {
        place(AccountList, 74, 10);
        // These two share the row of CloseButton, so y is not advanced until that one is placed.
        Place(*UseButton, kMargin, y, useWidth, 28);
        Place(*SignOutButton, kMargin + useWidth + 8, y, signOutWidth, 28);
    }
    Place(*CloseButton, closeLeft, y, closeWidth, 28);
    y += 28 + 24;
    setFixedSize(W, y);
}

// Rebuilds the list in the store's order. Row numbers are therefore store positions, which
// UseAccountClick and RemoveAccountClick rely on: call this after each change to the accounts. The
// selection returns to the active account.
void TfrmSignIn::RefreshAccounts() {
    {
        const QSignalBlocker blocker(AccountList);
        AccountList->setUpdatesEnabled(false);
        AccountList->clear();
        for (int32_t i = 0; i < Store_.Count(); ++i) AccountList->addItem(RowText(Store_.Account(i)));
        if (Store_.ActiveIndex() >= 0) AccountList->setCurrentRow(Store_.ActiveIndex());
        AccountList->setUpdatesEnabled(true);
    }
    const bool any = Store_.Count() > 0;
    AccountList->setHidden(!any);
    UseButton->setHidden(!any);
    SignOutButton->setHidden(!any);
    Relayout();
}

// The line wraps: the controls under it move to make room.
void TfrmSignIn::StatusLineChanged() {
    Relayout();
}

void TfrmSignIn::SwitchModeClick() {
    PasswordMode_ = !PasswordMode_;
    // PrimaryClick looks at this flag first when it picks the call: left true, a typed password
    // would be checked as a code.
    CodeSent_ = false;
    SecondEdit->setHidden(!PasswordMode_);
    SecondCaption->setHidden(!PasswordMode_);
    if (PasswordMode_) SecondCaption->setText(QCoreApplication::translate("TfrmSignIn", "PASSWORD"));
    SecondEdit->setAccessibleName(QCoreApplication::translate("TfrmSignIn", "Password"));
    SecondEdit->setEchoMode(QLineEdit::Password);
    SecondEdit->clear();
    Relayout();
    if (PasswordMode_) {
        PrimaryButton->setText(QCoreApplication::translate("TfrmSignIn", "Sign in"));
        SwitchButton->setText(QCoreApplication::translate("TfrmSignIn", "Email me a code instead"));
        Say(QCoreApplication::translate("TfrmSignIn", "Only works once this address has been verified with a code."),
            false);
        SecondEdit->setFocus();
    } else {
        PrimaryButton->setText(QCoreApplication::translate("TfrmSignIn", "Email me a code"));
        SwitchButton->setText(QCoreApplication::translate("TfrmSignIn", "I have a password"));
        Say(QString(), false);
        EmailEdit->setFocus();
    }
}

bool TfrmSignIn::eventFilter(QObject* watched, QEvent* event) {
    // Let through, Return would reach the dialog and press its default button, PrimaryButton.
    if (watched == AccountList && IsEnterPress(*event)) {
        UseAccountClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSignIn::EnterCodeStep() {
    CodeSent_ = true;
    SecondEdit->setEchoMode(QLineEdit::Normal);
    SecondEdit->clear();
    // Shown before Relayout, which would otherwise leave no room for the field.
    SecondEdit->show();
    SecondCaption->show();
    SecondCaption->setText(QCoreApplication::translate("TfrmSignIn", "SIX-DIGIT CODE"));
    SecondEdit->setAccessibleName(QCoreApplication::translate("TfrmSignIn", "Six-digit code"));
    Relayout();
    PrimaryButton->setText(QCoreApplication::translate("TfrmSignIn", "Sign in"));
    SwitchButton->setText(QCoreApplication::translate("TfrmSignIn", "Use a different address"));
    SecondEdit->setFocus();
}

void TfrmSignIn::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the call running.
    if (!event->spontaneous()) {
        Calls_->Abandon();  // closed: a code or sign-in asked for is no longer wanted
        PrimaryButton->setEnabled(true);
    }
    QDialog::hideEvent(event);
}

bool TfrmSignIn::Busy() const {
    return Calls_->Busy();
}

void TfrmSignIn::PrimaryClick() {
    const QString address = EmailEdit->text().trimmed().toLower();
    if (!address.contains(QLatin1Char('@'))) {
        Say(QCoreApplication::translate("TfrmSignIn", "That does not look like an email address."), true);
        return;
    }
    if (Calls_->Busy()) return;  // the code or the sign-in asked for is still out
    PrimaryButton->setEnabled(false);
    // Shared by both calls below. The address is copied, as the field may be edited while the call
    // is out.
    auto failed = [this, address](const std::exception& error) {
        PrimaryButton->setEnabled(true);
        SignInFailed(error, address);
    };
    if (!CodeSent_ && !PasswordMode_) {
        Calls_->Run(
            this, [email = ToUtf8(address)](const TTovikApi& api) { api.RequestCode(email); },
            [this, address] {
                PrimaryButton->setEnabled(true);
                EnterCodeStep();
                Say(QCoreApplication::translate("TfrmSignIn", "Code sent to %1. It lasts 15 minutes.").arg(address),
                    false);
                RefreshAccounts();
            },
            failed);
        return;
    }
    struct Session {
        std::string Token;
        TApiUser User;
    };
    // The fields are read now and copied in, so the call touches no widget and later edits or a
    // change of mode do not affect it. Only the code is trimmed: " 123456 " is sent as "123456",
    // while spaces in a password count and are kept.
    Calls_->Run(
        this,
        [email = ToUtf8(address), code = ToUtf8(SecondEdit->text().trimmed()), password = ToUtf8(SecondEdit->text()),
         withCode = CodeSent_](const TTovikApi& api) {
            Session session;
            session.Token =
                withCode ? api.VerifyCode(email, code, session.User) : api.SignIn(email, password, session.User);
            return session;
        },
        [this](Session session) {
            PrimaryButton->setEnabled(true);
            SignedIn(session.Token, session.User);
        },
        failed);
}

// The order matters: the list is reread from the store that Remember has filled, and accept comes
// last because the code waiting for the window to finish reads the store and AccountChosen_.
void TfrmSignIn::SignedIn(const std::string& token, const TApiUser& user) {
    Remember(token, user);
    AccountChosen_ = true;
    RefreshAccounts();
    accept();
}

void TfrmSignIn::SignInFailed(const std::exception& error, const QString& address) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    // Any other failure, including one that is not an ETovikApi, is shown and leaves the form in
    // the step it was in.
    if (!api || !api->NeedsVerification()) {
        SayFailure(error);
        RefreshAccounts();
        return;
    }
    // A password that needs the address verified first: a code is on its way.
    PasswordMode_ = false;
    // Taken now, because the error is only lent to this handler and the text is needed once the
    // next call has ended.
    const QString message = FailureText(error);
    auto codeStep = [this, message] {
        EnterCodeStep();
        Say(message, false);
        RefreshAccounts();
    };
    // A code that could not be asked for can be asked for again from the code step.
    Calls_->Run(
        this, [email = ToUtf8(address)](const TTovikApi& api) { api.RequestCode(email); }, codeStep,
        [codeStep](const std::exception&) { codeStep(); });
}

// Signed in whatever happens to the file: a failed write is handed over, to
// be told once the list window shows.
void TfrmSignIn::Remember(const std::string& token, const TApiUser& user) {
    TAccountsWrite outcome;
    // Qualified to reach the free function, which takes its own failure handler; the member used
    // elsewhere in this class takes only the action.
    tovik::Guarded(
        [&] {
            Store_.Add(token, user);
            outcome = Store_.LastWrite();
        },
        [&outcome](const std::exception& failure) {
            outcome = {TAccountsWrite::EKind::Failed, failure.what()};
        });
    if (outcome.Kind != TAccountsWrite::EKind::Written) Notices_.TellUnremembered(outcome);
}

void TfrmSignIn::UseAccountClick() {
    const int row = AccountList->currentRow();
    // A list that gains the focus can get a current row with nothing selected, so both are
    // checked.
    if (row < 0 || AccountList->selectedItems().isEmpty()) return;
    const int32_t userId = Store_.Account(row).UserId;
    // SwitchTo can throw although the account is already the current one for this run. The window
    // then stays open, and OpenAccounts still notices the change on closing, by comparing user
    // ids.
    if (!Guarded([&] { Host_ ? Host_->SwitchTo(userId) : Store_.SwitchToUser(userId); })) return;
    AccountChosen_ = true;
    accept();
}

// Leaves the window open and AccountChosen_ alone: whoever opened the window learns of a sign-out
// by comparing the active account before and after.
void TfrmSignIn::RemoveAccountClick() {
    const int row = AccountList->currentRow();
    if (row < 0 || AccountList->selectedItems().isEmpty()) return;
    const int32_t userId = Store_.Account(row).UserId;
    // Signed out on this machine at once, whatever the service says; the
    // service is told after, by the run (or at the next start) and not by
    // this window, so that closing it does not keep the token valid.
    int unsent = 0;
    const bool forgotten = Guarded([&] {
        if (Host_)
            unsent = Host_->SignOut(userId);
        else
            Store_.ForgetUser(userId, true);
    });
    // Done after a failure too, so that the rows match whatever the store now holds.
    RefreshAccounts();
    if (!forgotten) return;
    // With two changes lost the line reads "Signed out on this PC. 2 changes waiting to be sent
    // were not sent."
    const QString signedOut = QCoreApplication::translate("TfrmSignIn", "Signed out on this PC.");
    // Its changes that waited went with it: said, not dropped in silence.
    Say(unsent == 0 ? signedOut : signedOut + QLatin1Char(' ') + UnsentText(unsent), unsent != 0);
}

}  // namespace tovik
