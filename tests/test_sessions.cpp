// One session per account: an answer for one account never reaches
// another's record, kept list or waiting changes, and the waiting changes
// outlast a start without the key.
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "done_form.h"
#include "list_window_fixture.h"
#include "modal_driver.h"
#include "session_host.h"
#include "tovik_outbox.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so the tests below take ""
// to mean that nothing is on disk. Binary mode keeps sealed bytes exactly as stored, which the
// byte-for-byte comparisons need.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* kAdasList = R"({"user":{"id":1,"email":"d@x.org","name":"Ada","list_name":"Ada's"},
    "open_count":1,"tasks":[{"id":11,"ref":1,"title":"Ada's item"}]})";
// The same user and item as above under another name and list name, so a late answer that was
// wrongly applied would show in the record or the kept list.
const char* kAdasNewName = R"({"user":{"id":1,"email":"d@x.org","name":"Ada Renamed","list_name":"Ada's new"},
    "open_count":1,"tasks":[{"id":11,"ref":1,"title":"Ada's item"}]})";

TPendingChange WaitingAdd(const std::string& title) {
    TPendingChange change;
    change.Title = title;
    return change;
}

// Builds on the list window with two remembered accounts, so that a test can change which one is
// active while a call of the other is still out.
class Sessions : public ListWindow {
protected:
    // Ada (user 1) active with her list shown; Bob (user 2) remembered with a
    // kept list and a change waiting to be sent.
    void SetUp() override {
        Store->Add("tok", MakeUser(1, "d@x.org", "Ada"));
        Store->Add("bobs", MakeUser(2, "b@x.org", "Bob", "Bob's", "pro"));
        // Makes Ada active whichever account the two calls of Add left active.
        Store->SwitchToUser(1);
        TCachedList bobs;
        bobs.User = MakeUser(2, "b@x.org", "Bob", "Bob's", "pro");
        Store->Lists().Keep("b@x.org", TListCache::TextOf(bobs));
        // The tests compare the file itself, so the list has to be on disk before a test takes its
        // copy.
        Store->Lists().Flush("b@x.org");
        ASSERT_TRUE(Store->Outbox().Write("b@x.org", {WaitingAdd("Bob's waiting add")}));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kAdasList));
        Window().SetAwayMenu({nullptr, [] { return true; }});
        Window().show();
        Load();
    }
    // Bob's loads fail while the test looks: his session changes nothing of his own.
    void BobsLoadsFail() { Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(503, R"({"message":"Busy."})")); }

    // In the Accounts window, as a person would: the user's row, then a button.
    void InTheAccountsWindow(int32_t userId, const char* button) {
        // The rows of the account list follow the order of the store, so the store's index serves
        // as the row.
        const int row = Store->IndexOfUser(userId);
        ModalDriver driver;
        // Set up before the window opens, because OpenAccounts runs the dialog and the steps have
        // to happen while it is up.
        driver.WhenModal([row, button](QWidget* dialog) {
            dialog->findChild<QListWidget*>("AccountList")->setCurrentRow(row);
            dialog->findChild<QPushButton*>(button)->click();
            // Signing out leaves the dialog open and choosing an account closes it. Closing it
            // here only when still visible lets OpenAccounts return in both cases.
            if (dialog->isVisible()) qobject_cast<QDialog*>(dialog)->reject();
        });
        Window().OpenAccounts();
        ASSERT_TRUE(driver.Ran());
    }
};

}  // namespace

// Each row sends a call for Ada, takes her out of the active place while the answer is held back,
// and then checks that neither the record nor the files of Bob took anything from it.
TEST_F(Sessions, AnAnswerForAnAccountSignedOutOrSwitchedAwayChangesNothingOfTheOther) {
    struct Row {
        const char* name;
        std::function<void()> call;  // Ada's call, whose answer comes late
        const char* target;
        ScriptedReply answer;
        bool signOut;  // else Bob is chosen
    } rows[] = {
        {"a load, Ada signed out", [this] { Window().LoadList(); }, "GET /api/v1/tasks",
         ScriptedReply::Json(200, kAdasNewName), true},
        {"a load, Bob chosen", [this] { Window().LoadList(); }, "GET /api/v1/tasks",
         ScriptedReply::Json(200, kAdasNewName), false},
        {"a finish, Ada signed out", [this] { Window().CompleteItem(11); }, "POST /api/v1/tasks/11/complete",
         ScriptedReply::Json(200, "{}"), true},
        {"a finish, Bob chosen", [this] { Window().CompleteItem(11); }, "POST /api/v1/tasks/11/complete",
         ScriptedReply::Json(200, "{}"), false},
        {"a 401, Ada signed out", [this] { Window().LoadList(); }, "GET /api/v1/tasks", ScriptedReply::Json(401, "{}"),
         true},
        {"a 401, Bob chosen", [this] { Window().CompleteItem(11); }, "POST /api/v1/tasks/11/complete",
         ScriptedReply::Json(401, "{}"), false},
    };
    // Taken once before the loop, so damage done in one row cannot become the expected state of
    // the next.
    const std::string bobsList = FileText(TListCache::PathFor("b@x.org"));
    const std::string bobsWaiting = FileText(TOutbox::PathFor("b@x.org"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (Store->IndexOfUser(1) < 0) {  // Ada back, active, her list shown
            Store->Add("tok", MakeUser(1, "d@x.org", "Ada"));
            Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kAdasList));
        }
        Store->SwitchToUser(1);
        // The row before left this route answering 503, so Ada's list has to be routed again
        // before she loads.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kAdasList));
        Load();
        ASSERT_EQ(Window().Session()->UserId(), 1);
        // Forgets the requests of the load above, so that the count awaited below is that of the
        // row's own call.
        Service.ClearRequests();

        // Splits the row's target at the space: a leading G means the three letters of GET,
        // otherwise the four of POST. "POST /api/v1/tasks/11/complete" gives "POST" and, one
        // character past it, "/api/v1/tasks/11/complete".
        const std::string method = std::string(row.target).substr(0, row.target[0] == 'G' ? 3 : 4);
        const std::string target = std::string(row.target).substr(method.size() + 1);
        // The delay of 400 ms leaves time to change the account between the arrival of the request
        // and its answer.
        Service.Queue(row.answer.After(400));
        row.call();
        // The account is changed only after the service has the request; earlier, the call might
        // never have gone out and the row would prove nothing.
        ASSERT_TRUE(WaitFor([&] { return Count(method, target) == 1; }));
        BobsLoadsFail();
        InTheAccountsWindow(row.signOut ? 1 : 2, row.signOut ? "SignOutButton" : "UseButton");
        ASSERT_EQ(Store->Active().UserId, 2) << "Bob is active";

        // The worker threads finish first, then the event loop hands over what they posted.
        // Without both steps an answer could still be applied after the checks have passed.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "Ada's call ended";
        QCoreApplication::processEvents();
        // Writes out whatever either list still holds in memory, so a wrongly kept list would show
        // in the files compared below.
        Store->Lists().Flush("b@x.org");
        Store->Lists().Flush("d@x.org");
        // After a sign-out only Bob is left; after a switch both remain. In the 401 rows this
        // shows that a refusal of Ada's token does not remove Bob's account.
        ASSERT_EQ(Store->Count(), row.signOut ? 1 : 2) << "Bob was not forgotten";
        const TStoredAccount bob = Store->Account(Store->IndexOfUser(2));
        EXPECT_EQ(bob.Name, "Bob");
        EXPECT_EQ(bob.ListName, "Bob's");
        EXPECT_EQ(bob.Email, "b@x.org");
        EXPECT_EQ(bob.Token, "bobs");
        EXPECT_EQ(FileText(TListCache::PathFor("b@x.org")), bobsList) << "Bob's kept list";
        EXPECT_EQ(FileText(TOutbox::PathFor("b@x.org")), bobsWaiting) << "Bob's waiting changes";
        EXPECT_EQ(Window().Session()->UserId(), 2);
        if (row.signOut) {
            EXPECT_EQ(FileText(TListCache::PathFor("d@x.org")), "") << "nothing of Ada on disk";
            EXPECT_EQ(FileText(TOutbox::PathFor("d@x.org")), "");
        } else {
            EXPECT_EQ(Store->Account(Store->IndexOfUser(1)).Name, "Ada") << "an answer of an ended session is dropped";
        }
    }
}

// A secret store that withholds the key, then gives it.
class WithheldKey : public TProtector {
public:
    bool Withhold = true;
    // The keyring was unlocked: whoever went on without the key hears.
    void Give() {
        Withhold = false;
        TellKeyCame();
    }

protected:
    // Asked again whenever the key is needed, so changing Withhold between two steps acts like
    // locking or unlocking the keyring.
    bool GetKey(Key& key) override {
        if (Withhold) return false;
        key.fill(3);  // the fixture's key
        return true;
    }
};

// Follows one waiting change through a locked keyring: the file stays untouched, new changes
// gather in memory, and all are stored together once the key can be had.
TEST_F(ListWindow, WaitingChangesOutlastAStartWithoutTheKeyAndAreSentWhenItComes) {
    ASSERT_TRUE(Store->Outbox().Write("d@x.org", {WaitingAdd("made offline")}));
    const std::string sealed = FileText(TOutbox::PathFor("d@x.org"));
    // This run's store read the accounts while the keyring gave the key; then it locked.
    auto withheld = std::make_shared<WithheldKey>();
    // The accounts have to be read with the key at hand, or this store would have no active
    // account to go on with.
    withheld->Withhold = false;
    TAccountStore thisRun(withheld);
    ASSERT_TRUE(thisRun.HasActive());
    withheld->Withhold = true;
    const TOutbox& lockedOutbox = thisRun.Outbox();
    TOfflineQueue queue(lockedOutbox);
    queue.Follow("d@x.org");
    EXPECT_EQ(queue.TakeProblem(), "The changes waiting to be sent will be read once the keyring is unlocked.");
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(FileText(TOutbox::PathFor("d@x.org")), sealed) << "left where it is, not set aside";
    // The stream is good only if the file exists, so this checks that no aside copy was made. A
    // missing key says nothing about whether the file is sound.
    EXPECT_FALSE(std::ifstream(TOutbox::PathFor("d@x.org") + TOutbox::kAsideSuffix).good());

    queue.Keep(WaitingAdd("made while locked"));
    EXPECT_EQ(FileText(TOutbox::PathFor("d@x.org")), sealed) << "not written over while unread";

    withheld->Withhold = false;  // the keyring is unlocked
    // Keeping a change makes the queue try the file again. It can be read now, so its change goes
    // ahead of the two held in memory and the whole is written back.
    queue.Keep(WaitingAdd("made after"));
    TPendingChanges stored;
    ASSERT_TRUE(lockedOutbox.Read("d@x.org", stored));
    ASSERT_EQ(stored.size(), 3u) << "the file's change first, then those made meanwhile";
    EXPECT_EQ(stored[0].Title, "made offline");
    EXPECT_EQ(stored[1].Title, "made while locked");
    EXPECT_EQ(stored[2].Title, "made after");

    // A session of the account sends them in that order, each once.
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, R"({"task":{"id":40}})"));
    // This session works from the fixture's store, not from thisRun, so it knows of the three
    // changes only through the file.
    TAccountSession session(*Store, Api, Store->Active());
    session.LoadList();
    ASSERT_TRUE(WaitFor([&] { return Count("POST", "/api/v1/tasks") == 3 && !session.Busy(); }));
    const auto requests = Service.Requests();
    std::string titles;
    // Leaves out the list loads and joins the bodies in order of arrival, so a wrong order, a
    // repeat or a loss all change the text.
    for (const auto& request : requests)
        if (request.Method == "POST") titles += request.Body + "\n";
    EXPECT_EQ(titles,
              "{ \"title\" : \"made offline\" }\n{ \"title\" : \"made while locked\" }\n"
              "{ \"title\" : \"made after\" }\n");
}

// The key comes while the program runs: the accounts file it could not open
// is read, and the waiting changes of a session that went on without them
// are shown and sent, each once.
TEST_F(ListWindow, WhenTheKeyComesTheAccountsAndWaitingChangesAreReadAndSent) {
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, R"({"task":{"id":40}})"));
    ASSERT_TRUE(Store->Outbox().Write("d@x.org", {WaitingAdd("made offline")}));
    {
        SCOPED_TRACE("no key when the accounts were read");
        auto withheld = std::make_shared<WithheldKey>();
        TAccountStore locked(withheld);
        ASSERT_EQ(locked.LastRead().Kind, TAccountsRead::EKind::NoKey);
        locked.Add("bobs", MakeUser(2, "b@x.org", "Bob"));  // signed in meanwhile
        TSessionHost host(locked, Api);
        ASSERT_EQ(host.Session()->UserId(), 2);
        withheld->Give();
        EXPECT_EQ(locked.Count(), 2) << "the file's account, and the one signed in meanwhile";
        EXPECT_EQ(TAccountStore(FixedKeyProtector()).Count(), 2) << "in the file too";
        locked.SwitchToUser(1);
        ASSERT_EQ(host.Session()->UserId(), 1);
        EXPECT_EQ(host.Session()->Waiting().Count(), 1u);
        host.Session()->LoadList();
        ASSERT_TRUE(WaitFor([&] { return Count("POST", "/api/v1/tasks") == 1 && !host.Session()->Busy(); }));
    }
    ASSERT_TRUE(Store->Outbox().Write("d@x.org", {WaitingAdd("made offline again")}));
    Store->Lists().Remove("d@x.org");
    {
        SCOPED_TRACE("the key went missing after the accounts were read");
        auto withheld = std::make_shared<WithheldKey>();
        withheld->Withhold = false;
        TAccountStore thisRun(withheld);
        withheld->Withhold = true;
        TSessionHost host(thisRun, Api);
        TAccountSession& session = *host.Session();
        int shown = 0;
        QObject::connect(&session, &TAccountSession::ListChanged, [&] { shown = session.Rows().size(); });
        session.LoadList();
        ASSERT_TRUE(WaitFor([&] { return session.HasList() && !session.Busy(); }));
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 1u) << "nothing sent without the key";
        TCachedList kept;
        EXPECT_FALSE(thisRun.Lists().Read("d@x.org", kept)) << "nothing kept without the key";
        withheld->Give();
        EXPECT_EQ(shown, 3) << "the waiting add is shown with the list";
        ASSERT_TRUE(thisRun.Lists().Read("d@x.org", kept)) << "the list shown is kept once the key comes";
        EXPECT_EQ(kept.Items.size(), 2u);
        ASSERT_TRUE(WaitFor([&] { return Count("POST", "/api/v1/tasks") == 2 && !session.Busy(); }));
    }
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u) << "each once";
}

// What the network watch sets going: an offline session tries at once,
// whatever its backed-off retry says; a shown list reloads; a call out is
// left alone.
TEST_F(ListWindow, TheNetworkComingBackTriesAtOnce) {
    Window().show();
    // Nothing listens on this port, so each call fails as it would without a network.
    const std::string port = std::to_string(FakeService::UnusedPort());
    Api = TTovikApi("http://127.0.0.1:" + port);
    Load();
    for (int retry = 0; retry < 3; ++retry) {
        // Fires the timer by hand instead of waiting for it. Each failed retry lengthens the wait,
        // and after three it stands at 300000 ms.
        emit Window().RetryTimer()->timeout({});
        Settle();
    }
    ASSERT_TRUE(Window().Offline());
    ASSERT_EQ(Window().RetryTimer()->interval(), 300000) << "backed off to five minutes";
    Api = TTovikApi(Service.BaseUrl());
    Window().Session()->TryAgainNow();
    Settle();
    EXPECT_FALSE(Window().Offline());
    EXPECT_EQ(Window().Cards().size(), 2u);
    EXPECT_FALSE(Window().RetryTimer()->isActive());

    // The answer takes 300 ms, so the second of the two calls below comes while the first load is
    // still out.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems).After(300));
    Service.ClearRequests();
    Window().Session()->TryAgainNow();  // a shown list reloads
    Window().Session()->TryAgainNow();  // not while that load is out
    Settle();
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u);
}

// A 401 that a window's call meets after the window closed still signs the
// account out; one that signs out an account with changes waiting says
// that they were not sent.
TEST_F(Sessions, ARejectionIsHeardWhateverWindowSawItAndTellsOfUnsentChanges) {
    // Ada's crossed-off window, closed before the service rejects its call.
    Service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(401, "{}").After(300));
    TfrmDone::Open(&Window(), *Window().Session(), {});
    auto* crossedOff = Window().findChild<TfrmDone*>();
    ASSERT_NE(crossedOff, nullptr);
    crossedOff->reject();
    // Bob, with his change waiting, is rejected too once he is active.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(401, "{}"));
    ASSERT_TRUE(WaitFor([&] { return Store->IndexOfUser(1) < 0; })) << "Ada was not signed out";
    ASSERT_TRUE(WaitFor([&] { return Store->Count() == 0; })) << "Bob was not signed out";
    Settle();
    EXPECT_EQ(Text("StatusLabel"),
              "This device was signed out. Sign in again. 1 change waiting to be sent was not sent.");
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 0u);
}

// A question answered after another account took the window (a switch made
// from a notice, say) acts on neither account.
TEST_F(Sessions, AnAnswerGivenAfterTheAccountChangedActsOnNeither) {
    Service.Route("POST", "/api/v1/tasks/11/delete", ScriptedReply::Json(200, "{}"));
    ModalDriver driver;
    driver.WhenModal([this](QWidget* question) {
        Store->SwitchToUser(2);
        qobject_cast<QMessageBox*>(question)->button(QMessageBox::Yes)->click();
    });
    Window().DeleteItem(11);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(Text("StatusLabel"), "Nothing was changed: the account changed while the question was open.");
    Settle();
    EXPECT_EQ(Window().Session()->UserId(), 2);
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/delete"), 0u) << "Ada's item went with Bob's token";
}

// Signing out, in the Accounts window, an account whose changes wait says
// that they go unsent with it.
TEST_F(Sessions, SigningOutAnAccountWithChangesWaitingSaysTheyWereNotSent) {
    QString told;
    ModalDriver driver;
    driver.WhenModal([this, &told](QWidget* dialog) {
        dialog->findChild<QListWidget*>("AccountList")->setCurrentRow(Store->IndexOfUser(2));
        dialog->findChild<QPushButton*>("SignOutButton")->click();
        told = dialog->findChild<QLabel*>("StatusLabel")->text();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    Window().OpenAccounts();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(told, "Signed out on this PC. 1 change waiting to be sent was not sent.");
    EXPECT_EQ(Store->IndexOfUser(2), -1);
    EXPECT_EQ(FileText(TOutbox::PathFor("b@x.org")), "");
}
