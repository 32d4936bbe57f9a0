/*
 * Drives the sign-in and accounts window through its buttons and fields, against a scripted
 * service on this machine and a store in a temporary home. A test prepares the store and the
 * scripted answers, acts on the window, lets the calls settle, and then reads the labels, the
 * requests received and the store. The later tests run the window with a session host, which
 * carries sign-outs to the service, or through its static entry points, which block until the
 * dialog closes. Store, service and window are shared through the fixture, so accounts and routes
 * have to be in place before the step that uses them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "account_notice_handover.h"
#include "modal_driver.h"
#include "session_host.h"
#include "sign_in_form.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Serves as the good answer of both the code check and the password sign-in.
const char* kUserAnswer = R"({"token":"new-token","user":{"id":42,"email":"ann@example.com","name":"Ann"}})";

class SignInWindow : public FormTest<TfrmSignIn> {
protected:
    QPushButton* Button(const char* name) { return Get<QPushButton>(name); }
    void Type(const char* name, const QString& text) { Get<QLineEdit>(name)->setText(text); }
    // The two accounts differ on purpose: the first has a token and a list name, the second has
    // neither, and its name holds markup that must be shown as typed. The first is left active.
    void AddAccounts() {
        Store->Add("ta", MakeUser(1, "a@x.org", "Ann", "Home"));
        Store->Add("", MakeUser(2, "b@x.org", "<b>Bo</b> & Co"));
        Store->SwitchTo(0);
    }
};

// Stands for a secret store that never gives the key, so sealed accounts can be neither opened nor
// written.
class NoKeyProtector : public TProtector {
protected:
    bool GetKey(Key&) override { return false; }
};

// Checks only the widgets listed, plus the size of the window. It asks isHidden rather than
// isVisible, because a child of a window not yet shown is never visible, even when nothing has
// hidden it.
void ExpectPlacements(TfrmSignIn& window, std::initializer_list<WindowFixture::Placed> layout, int clientHeight) {
    WindowFixture::ExpectPlaced(window, layout);
    for (const auto& row : layout)
        EXPECT_FALSE(WindowFixture::Child<QWidget>(window, row.name)->isHidden()) << row.name;
    EXPECT_EQ(window.height(), clientHeight);
    EXPECT_EQ(window.width(), 420);
}

}  // namespace

// The height follows the last row: the close button ends at 242 + 28 = 270, and a margin of 24
// makes 294.
TEST_F(SignInWindow, EmailStepWithoutAccounts) {
    ExpectPlacements(Window(),
                     {{"TitleLabel", {24, 20, 372, 34}},
                      {"TaglineLabel", {24, 56, 372, 34}},
                      {"EmailCaption", {24, 108, 372, 14}},
                      {"EmailEdit", {24, 126, 372, 26}},
                      {"PrimaryButton", {24, 164, 372, 32}},
                      {"SwitchButton", {24, 204, 372, 26}},
                      {"CloseButton", {296, 242, 100, 28}}},
                     294);
    for (const char* hidden :
         {"SecondCaption", "SecondEdit", "StatusLabel", "ListCaption", "AccountList", "UseButton", "SignOutButton"})
        EXPECT_TRUE(Get<QWidget>(hidden)->isHidden()) << hidden;
    EXPECT_EQ(Window().windowTitle(), "TovikTodo");
    EXPECT_EQ(Button("PrimaryButton")->text(), "Email me a code");
    EXPECT_TRUE(Button("PrimaryButton")->isDefault());
    SaveScreenshot(Window(), "sign-in-email-step");
}

// The account list goes in below the switch button and moves the close button from 242 to 344, so
// the window grows by the same 102, from 294 to 396.
TEST_F(SignInWindow, EmailStepWithAccounts) {
    AddAccounts();
    ExpectPlacements(Window(),
                     {{"SwitchButton", {24, 204, 372, 26}},
                      {"ListCaption", {24, 242, 372, 14}},
                      {"AccountList", {24, 260, 372, 74}},
                      {"UseButton", {24, 344, 110, 28}},
                      {"SignOutButton", {142, 344, 100, 28}},
                      {"CloseButton", {296, 344, 100, 28}}},
                     396);
    auto* list = Get<QListWidget>("AccountList");
    ASSERT_EQ(list->count(), 2);
    // The list name is shown if there is one, otherwise the user's name. The isolate marks around
    // each part keep right-to-left text in one from reordering the other.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("\u2068Home\u2069  \u00B7  \u2068a@x.org\u2069"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("\u2068<b>Bo</b> & Co\u2069  \u00B7  \u2068b@x.org\u2069"));
    EXPECT_EQ(list->currentRow(), 0);
    SaveScreenshot(Window(), "sign-in-with-accounts");
}

// The second field moves the buttons down by 56 and the status line adds 44, which takes the
// height from 294 to 394. Switching back has to undo all of it, the hint included.
TEST_F(SignInWindow, PasswordModeAndBack) {
    Button("SwitchButton")->click();
    ExpectPlacements(Window(),
                     {{"SecondCaption", {24, 164, 372, 14}},
                      {"SecondEdit", {24, 182, 372, 26}},
                      {"PrimaryButton", {24, 220, 372, 32}},
                      {"SwitchButton", {24, 260, 372, 26}},
                      {"StatusLabel", {24, 298, 372, 32}},
                      {"CloseButton", {296, 342, 100, 28}}},
                     394);
    EXPECT_EQ(Get<QLabel>("SecondCaption")->text(), "PASSWORD");
    EXPECT_EQ(Get<QLineEdit>("SecondEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Button("PrimaryButton")->text(), "Sign in");
    EXPECT_EQ(Button("SwitchButton")->text(), "Email me a code instead");
    EXPECT_EQ(Status(), "Only works once this address has been verified with a code.");
    EXPECT_EQ(StatusColour(), SuccessColour);

    Button("SwitchButton")->click();
    EXPECT_TRUE(Get<QWidget>("SecondEdit")->isHidden());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Button("PrimaryButton")->text(), "Email me a code");
    EXPECT_EQ(Window().height(), 294);
}

TEST_F(SignInWindow, CodeRequestThenSignInWithTheCode) {
    // The spaces and capitals are there to show that the address is trimmed and put in lower case
    // before it is sent.
    Type("EmailEdit", "  Ann@Example.COM ");
    Button("PrimaryButton")->click();
    Settle();
    auto request = Service.Last();
    EXPECT_EQ(request.Target, "/api/v1/auth/request-code");
    EXPECT_NE(request.Body.find("\"email\" : \"ann@example.com\""), std::string::npos) << request.Body;
    EXPECT_EQ(Status(), "Code sent to ann@example.com. It lasts 15 minutes.");
    EXPECT_EQ(StatusColour(), SuccessColour);
    EXPECT_EQ(Get<QLabel>("SecondCaption")->text(), "SIX-DIGIT CODE");
    EXPECT_EQ(Get<QLineEdit>("SecondEdit")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Button("SwitchButton")->text(), "Use a different address");
    EXPECT_EQ(Get<QWidget>("SecondEdit")->geometry(), QRect(24, 182, 372, 26));
    SaveScreenshot(Window(), "sign-in-code-step");

    Service.Route("POST", "/api/v1/auth/verify-code", ScriptedReply::Json(200, kUserAnswer));
    // A code is trimmed like the address, whereas a password is not.
    Type("SecondEdit", " 123456 ");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_NE(Service.Last().Body.find("\"code\" : \"123456\""), std::string::npos) << Service.Last().Body;
    // No account is signed in yet, so the request must not carry a token.
    EXPECT_FALSE(Service.Last().HasHeader("Authorization"));
    EXPECT_EQ(Window().result(), QDialog::Accepted);
    EXPECT_TRUE(Window().AccountChosen());
    ASSERT_TRUE(Store->HasActive());
    EXPECT_EQ(Store->Active().UserId, 42);
    EXPECT_EQ(Store->Active().Token, "new-token");
    // A second store over the same home sees only what reached the disk, not what the first holds
    // in memory.
    TAccountStore reloaded(FixedKeyProtector());
    EXPECT_EQ(reloaded.Active().Token, "new-token") << "written before the window closes";
}

// The window checks for nothing more than an @; whether the address is real is left to the
// service.
TEST_F(SignInWindow, AddressWithoutAtNeverReachesTheService) {
    Type("EmailEdit", "ann.example.com");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_EQ(Service.RequestCount(), 0u);
    EXPECT_EQ(Status(), "That does not look like an email address.");
    EXPECT_EQ(StatusColour(), DangerColour);

    Type("EmailEdit", "@");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_EQ(Service.RequestCount(), 1u) << "a lone @ passes";
}

TEST_F(SignInWindow, PasswordIsMaskedAndSentAsTyped) {
    Service.Route("POST", "/api/v1/auth/password", ScriptedReply::Json(200, kUserAnswer));
    Button("SwitchButton")->click();
    Type("EmailEdit", "ann@example.com");
    // Spaces at either end may belong to a password, so they have to reach the service unchanged.
    Type("SecondEdit", " pass word ");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_NE(Service.Last().Body.find("\"password\" : \" pass word \""), std::string::npos) << Service.Last().Body;
    EXPECT_EQ(Window().result(), QDialog::Accepted);
    EXPECT_EQ(Store->Active().Email, "ann@example.com");
}

TEST_F(SignInWindow, ASignInThatCannotBeRememberedStillSignsInAndSaysSo) {
    std::filesystem::create_directories(Home.Path() + "/.config");
    // A plain file where the settings folder belongs makes every attempt to create that folder
    // fail, and with it the saving of the account.
    std::ofstream(Home.Path() + "/.config/TovikTodo") << "not a folder";
    Service.Route("POST", "/api/v1/auth/password", ScriptedReply::Json(200, kUserAnswer));
    TAccountNoticeHandover notices(*Store);
    Window().UseAccountNotices(notices.ForWindows());
    Button("SwitchButton")->click();
    Type("EmailEdit", "ann@example.com");
    Type("SecondEdit", "pw");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_EQ(Window().result(), QDialog::Accepted);
    EXPECT_TRUE(Store->HasActive()) << "signed in for this run";
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the notice. The rest depends on the path and the system's own wording.
    EXPECT_EQ(notices.ForWindows().TakeNotice().rfind(
                  "Signed in, but this account could not be remembered: Could not make the folder", 0),
              0u);
}

TEST_F(SignInWindow, AnAccountsFileThatWillNeverOpenIsToldOnceAsTheWindowOpens) {
    Home.WriteAccounts("not an accounts file");
    // A new store is needed because the accounts file is read when a store is made, and the
    // fixture's store was made before this text was written.
    Store = std::make_unique<TAccountStore>(FixedKeyProtector());
    TAccountNoticeHandover notices(*Store);
    Window().UseAccountNotices(notices.ForWindows());
    const QString told = Status();
    // The name of the kept file ends in a part that varies, so only the text before and after it
    // is compared.
    EXPECT_TRUE(
        told.startsWith("The remembered accounts could not be opened (another key, or a damaged file); the "
                        "file was kept as accounts.dat.unreadable-"))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(". Sign in again.")) << told.toStdString();
    EXPECT_EQ(StatusColour(), DangerColour);
    // The window took the notice when it was given the source, so nothing is left for the next one
    // that asks.
    EXPECT_EQ(notices.ForWindows().TakeNotice(), "") << "told once";
}

TEST_F(SignInWindow, AMissingKeyIsToldOnceThoughEveryChangeMeetsItAgain) {
    std::string sealed;
    // Sealed with the fixture's key, so the file itself is sound and the missing key is the only
    // thing that keeps it shut.
    ASSERT_TRUE(FixedKeyProtector()->Encrypt(R"({"accounts":[],"active":-1})", sealed));
    Home.WriteAccounts(sealed);
    Store = std::make_unique<TAccountStore>(std::make_shared<NoKeyProtector>());
    TAccountNoticeHandover notices(*Store);
    Window().UseAccountNotices(notices.ForWindows());
    EXPECT_EQ(Status(), "The remembered accounts could not be opened: the secret store did not give their key.");
    // Both calls try to save and meet the missing key again; neither may bring back a notice
    // already shown.
    Store->Add("t", MakeUser(3, "c@x.org"));
    Store->Update(0, MakeUser(3, "c@x.org", "Cy"));  // as each good list load does
    EXPECT_EQ(notices.ForWindows().TakeNotice(), "") << "told once";
}

// A right password for an address not yet verified is no failure: the window asks for a code by
// itself and shows the service's message in the colour of success.
TEST_F(SignInWindow, UnverifiedPasswordSignInMovesToTheCodeStep) {
    Service.Route("POST", "/api/v1/auth/password",
                  ScriptedReply::Json(422, R"({"error":"verification_required","message":"Verify <this> first."})"));
    // Even when this request fails, the message of the password call has to stay, since it tells
    // the user what to do.
    Service.Route("POST", "/api/v1/auth/request-code", ScriptedReply::Json(500, ""));
    Button("SwitchButton")->click();
    Type("EmailEdit", "ann@example.com");
    Type("SecondEdit", "pw");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_EQ(Service.Last().Target, "/api/v1/auth/request-code") << "a code was asked for, its failure ignored";
    EXPECT_EQ(Status(), "Verify <this> first.");
    // The message comes from the service, so it is shown as plain text; as rich text, <this> would
    // be taken for a tag and vanish.
    EXPECT_EQ(Get<QLabel>("StatusLabel")->textFormat(), Qt::PlainText);
    EXPECT_EQ(StatusColour(), SuccessColour);
    EXPECT_EQ(Get<QLabel>("SecondCaption")->text(), "SIX-DIGIT CODE");
    // The field now shows what is typed, so a password left in it would become readable and could
    // be sent as the code.
    EXPECT_EQ(Get<QLineEdit>("SecondEdit")->text(), "");
    EXPECT_EQ(Get<QLineEdit>("SecondEdit")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Button("SwitchButton")->text(), "Use a different address");

    // From here the button leads back to the password step the user came from, with its masked
    // field and its hint.
    Button("SwitchButton")->click();
    EXPECT_EQ(Get<QLabel>("SecondCaption")->text(), "PASSWORD");
    EXPECT_EQ(Get<QLineEdit>("SecondEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Status(), "Only works once this address has been verified with a code.");
}

// After a refusal the window stays on the email step, so the user can press the same button again.
// A result of 0 means that the dialog has not been accepted.
TEST_F(SignInWindow, FailedCallShowsRedAndKeepsTheState) {
    Service.Route("POST", "/api/v1/auth/request-code",
                  ScriptedReply::Json(429, R"({"error":"slow_down","message":"Too many codes."})"));
    Type("EmailEdit", "ann@example.com");
    Button("PrimaryButton")->click();
    Settle();
    EXPECT_EQ(Status(), "Too many codes.");
    EXPECT_EQ(StatusColour(), DangerColour);
    EXPECT_TRUE(Get<QWidget>("SecondEdit")->isHidden());
    EXPECT_EQ(Button("PrimaryButton")->text(), "Email me a code");
    EXPECT_EQ(Window().result(), 0);
}

TEST_F(SignInWindow, UseThisOneAndSignOut) {
    AddAccounts();
    Button("UseButton")->click();
    EXPECT_EQ(Window().result(), QDialog::Accepted);
    EXPECT_TRUE(Window().AccountChosen());

    // The service is told by the run, not by the window: closing the window
    // at once still ends the token on the service.
    Window_.reset();
    // Declared outside the block below, so it outlives the window and can finish the call after
    // the window is gone.
    TSessionHost host(*Store, Api);
    Service.Route("POST", "/api/v1/auth/logout", ScriptedReply::Json(500, ""));
    {
        TfrmSignIn accounts(nullptr, *Store, Api, &host);
        Child<QListWidget>(accounts, "AccountList")->setCurrentRow(0);
        Child<QPushButton>(accounts, "SignOutButton")->click();
        EXPECT_EQ(Store->Count(), 1) << "forgotten even though the service failed";
        EXPECT_EQ(Store->Active().UserId, 2);
        EXPECT_EQ(Child<QListWidget>(accounts, "AccountList")->count(), 1);
        EXPECT_EQ(ShownText(accounts, "StatusLabel"), "Signed out on this PC.");
        EXPECT_FALSE(accounts.AccountChosen());
        EXPECT_EQ(accounts.result(), 0);
    }
    // The token stays on the pending list until the service answers. Here the answer is a 500,
    // which still counts, so the token is not sent again.
    ASSERT_TRUE(WaitFor([&] { return Store->PendingSignOuts().empty(); })) << "any answer ends the token";
    // The account is already forgotten at this point, so its token can only have come from the
    // pending list.
    EXPECT_EQ(Service.Last().Header("Authorization"), "Bearer ta");
}

// A sign-out the service could not be told of is told at the next start.
TEST_F(SignInWindow, ASignOutThatCouldNotBeSentIsSentAtTheNextStart) {
    AddAccounts();
    const TTovikApi unreachable("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()));
    {
        // Made before the window and so destroyed after it, because the window holds a pointer to
        // the host.
        TSessionHost host(*Store, unreachable);
        TfrmSignIn accounts(nullptr, *Store, unreachable, &host);
        Child<QListWidget>(accounts, "AccountList")->setCurrentRow(0);
        Child<QPushButton>(accounts, "SignOutButton")->click();
        // The failed call has to end and its outcome be delivered while the host still lives; only
        // then does the pending list show what a failure leaves behind.
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(Store->PendingSignOuts(), std::vector<std::string>{"ta"}) << "kept, sealed with the accounts";
    Service.Route("POST", "/api/v1/auth/logout", ScriptedReply::Json(200, "{}"));
    // Reads the accounts file anew, as the next start would, so the token has to have been saved
    // to be found.
    TAccountStore restarted(FixedKeyProtector());
    TSessionHost host(restarted, Api);
    host.SendPendingSignOuts();
    ASSERT_TRUE(WaitFor([&] { return restarted.PendingSignOuts().empty(); }));
    EXPECT_EQ(Service.Last().Header("Authorization"), "Bearer ta");
    // The first attempt went to a port where nothing listens, so the service has seen just the one
    // request.
    EXPECT_EQ(Count("POST", "/api/v1/auth/logout"), 1u);
}

TEST_F(SignInWindow, ButtonsDoNothingWithoutASelectedRow) {
    AddAccounts();
    Get<QListWidget>("AccountList")->clearSelection();
    // Clearing the selection leaves the current row as it was, so the row is unset as well.
    Get<QListWidget>("AccountList")->setCurrentRow(-1);
    Button("UseButton")->click();
    Button("SignOutButton")->click();
    Settle();
    EXPECT_EQ(Store->Count(), 2);
    EXPECT_EQ(Service.RequestCount(), 0u);
    EXPECT_EQ(Window().result(), 0);
}

TEST_F(SignInWindow, StoreWriteFailureShowsInRed) {
    AddAccounts();
    // The accounts were saved normally at first. Replacing their folder with a plain file makes
    // each later save fail while the store still holds both accounts in memory.
    std::filesystem::remove_all(Home.Path() + "/.config/TovikTodo");
    std::ofstream(Home.Path() + "/.config/TovikTodo") << "not a folder";
    Get<QListWidget>("AccountList")->setCurrentRow(1);
    Button("UseButton")->click();
    EXPECT_EQ(Window().result(), 0) << "the window stays open";
    EXPECT_NE(Status().indexOf(".config/TovikTodo: Not a directory"), -1) << Status().toStdString();
    EXPECT_EQ(StatusColour(), DangerColour);

    Button("SignOutButton")->click();
    Settle();
    // A sign-out takes effect in memory even though it could not be saved, and the red status
    // tells the user of the failure.
    EXPECT_EQ(Store->Count(), 1);
    EXPECT_EQ(StatusColour(), DangerColour);
}

TEST_F(SignInWindow, EntryPointsReportWhatHappened) {
    struct Row {
        const char* name;
        bool accounts;
        std::function<void(QWidget*)> act;
        bool manage;
        bool expected;
    };
    // Both helpers return a step to run later, while the dialog is open. They capture their
    // arguments by value, since the call that made them has ended by then.
    auto click = [](const char* button) {
        return [button](QWidget* w) { w->findChild<QPushButton*>(QLatin1String(button))->click(); };
    };
    auto pick = [](int row, const char* button) {
        return [row, button](QWidget* w) {
            w->findChild<QListWidget*>("AccountList")->setCurrentRow(row);
            w->findChild<QPushButton*>(QLatin1String(button))->click();
        };
    };
    // Managing accounts reports true whenever an account is used, even the one already active.
    // Signing in also needs a token: the second account has none, so using it gives false although
    // the dialog was accepted.
    const Row rows[] = {
        {"manage, closed", true, click("CloseButton"), true, false},
        {"manage, same row used", true, pick(0, "UseButton"), true, true},
        {"manage, another row used", true, pick(1, "UseButton"), true, true},
        {"sign in, closed", false, [](QWidget* w) { w->close(); }, false, false},
        {"sign in, account without a token used", true, pick(1, "UseButton"), false, false},
        {"sign in, account with a token used", true, pick(0, "UseButton"), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempHome home;
        // Made after the new home, so each row starts without the accounts of the row before.
        Store = std::make_unique<TAccountStore>(FixedKeyProtector());
        if (row.accounts) AddAccounts();
        ModalDriver driver;
        // Registered first, because the entry point below does not return until the dialog is
        // closed.
        driver.WhenModal(row.act);
        const bool result =
            row.manage ? TfrmSignIn::ManageAccounts(nullptr, *Store, Api) : TfrmSignIn::SignIn(nullptr, *Store, Api);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(result, row.expected);
    }
}

// Closing the window normally reports false. Here an account was signed out before it closed, so
// the caller has to learn that the active account is gone.
TEST_F(SignInWindow, SigningOutTheLastAccountCountsAsAChange) {
    Store->Add("t", MakeUser(1, "a@x.org"));
    ModalDriver driver;
    driver.WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Accounts");
        w->findChild<QPushButton*>("SignOutButton")->click();
        w->findChild<QPushButton*>("CloseButton")->click();
    });
    EXPECT_TRUE(TfrmSignIn::ManageAccounts(nullptr, *Store, Api));
    EXPECT_EQ(Store->ActiveIndex(), -1);
}
