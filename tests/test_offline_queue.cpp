// Adds and finishes made while the service cannot be reached: kept sealed on
// this computer, shown on the cards, and sent once each, in order, when the
// service answers again.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "card_list.h"
#include "dev_server.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "quick_add_form.h"
#include "test_certificates.h"
#include "tovik_outbox.h"
#include "tovik_theme.h"

using namespace tovik;
using namespace tovik::test;

namespace {

using Fault = ScriptedReply::Fault;
using Rows = std::vector<std::pair<std::string, TItemWaiting>>;

// Reads the raw bytes. A file that cannot be opened gives an empty string, which the tests use to
// tell that no queue file is left.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The answer to every accepted add, whatever title was sent. What went out is therefore judged
// from the service's request log, not from the titles that come back.
const char* kAdded = R"({"task":{"id":31,"ref":9,"title":"added"}})";

class OfflineQueue : public ListWindow {
protected:
    void SetUp() override {
        ListWindow::SetUp();
        Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, kAdded));
        Window().show();
        Load();
        ASSERT_EQ(Window().Cards().size(), 2u);
    }
    // Nothing listens where the client now calls: no connection is made.
    void GoAway() { Api = TTovikApi("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort())); }
    // The retry the window waits for, at once.
    void ComeBack() {
        Api = TTovikApi(Service.BaseUrl());
        ASSERT_TRUE(Window().RetryTimer()->isActive()) << "the window tries again by itself";
        emit Window().RetryTimer()->timeout({});
        Settle();
    }
    void Add(const QString& text) {
        Get<QLineEdit>("Input")->setText(text);
        Get<QPushButton>("AddButton")->click();
        Settle();
    }
    void FinishByCircle(int row) {
        Window().Cards()[static_cast<size_t>(row)]->Finish();
        Settle();
    }
    // A new start over the same home, the service still out of reach.
    void Restart() {
        Window_.reset();
        Store = std::make_unique<TAccountStore>(FixedKeyProtector());
        Store->Load();
        Window().show();
        Window().ShowCachedList();
        Load();
    }
    // Every POST the service received, as "target body" lines.
    std::string Posts() {
        std::string posts;
        for (const auto& r : Service.Requests())
            if (r.Method == "POST") posts += r.Target + " " + r.Body + "\n";
        return posts;
    }
    std::string QueueFile() { return FileText(TOutbox::PathFor("d@x.org")); }
    // The titles of the changes in the file, in their order.
    std::vector<std::string> QueuedTitles() {
        TPendingChanges changes;
        EXPECT_TRUE(Store->Outbox().Read("d@x.org", changes));
        std::vector<std::string> titles;
        for (const TPendingChange& change : changes) titles.push_back(change.Title);
        return titles;
    }
    // Answers the question about a change that may not have been sent with
    // the button named `button`, once it shows `text`.
    bool AnswerSendAgain(const char* button, const QString& text) {
        QWidget* box = nullptr;
        if (!WaitFor([&] {
                box = QApplication::activeModalWidget();
                return box && box->objectName() == "AskSendAgain";
            }))
            return false;
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), text);
        box->findChild<QPushButton*>(button)->click();
        Settle();
        return true;
    }
    // The states of the changes in the file, in their order.
    std::vector<TPendingChange::TState> QueuedStates() {
        TPendingChanges changes;
        EXPECT_TRUE(Store->Outbox().Read("d@x.org", changes));
        std::vector<TPendingChange::TState> states;
        for (const TPendingChange& change : changes) states.push_back(change.State);
        return states;
    }
    // The POST of an add as the service's log shows it.
    static std::string AddPost(const std::string& title) { return "/api/v1/tasks { \"title\" : \"" + title + "\" }\n"; }
    Rows ShownRows() {
        auto* list = Get<TCardList>("ListContent");
        Rows rows;
        for (int row = 0; row < list->RowCount(); ++row)
            rows.emplace_back(list->ItemAt(row).Title, list->ItemAt(row).Waiting);
        return rows;
    }
};

}  // namespace

// Follows three changes through their whole life: made offline, sealed in the file, read back by a
// new window and store, and sent on the first retry. The last load and restart run with the
// service in reach, where anything still queued would go out a second time.
TEST_F(OfflineQueue, ChangesMadeOfflineAreKeptThroughARestartAndSentOnceInOrder) {
    const std::string data = Home.Path() + "/data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // the fixture's home puts it back
    GoAway();
    Add("first thing");
    Add("second thing");
    // Made last, though its row is the first on show. The order of sending below follows the order
    // of making, not the order of the rows.
    FinishByCircle(0);
    EXPECT_EQ(Status(), "3 changes waiting to be sent");
    EXPECT_EQ(StatusColour(), MutedColour);
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "") << "kept, not left to be typed again";
    // A finished item keeps its row and is only marked, while adds come after the loaded items in
    // the order they were typed.
    const Rows waiting{{"plain", TItemWaiting::ToFinish},
                       {"due", TItemWaiting::None},
                       {"first thing", TItemWaiting::ToAdd},
                       {"second thing", TItemWaiting::ToAdd}};
    EXPECT_EQ(ShownRows(), waiting);
    EXPECT_EQ(Text("CountLabel"), "3 open   \u00B7   PRO") << "the service's count until it has them";
    // Screen readers get the waiting state as a description on each row. Children are numbered
    // like the rows, so child 2 is "first thing" and child 0 is the finished "plain".
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Get<QWidget>("ListContent"));
    EXPECT_EQ(list->child(2)->text(QAccessible::Description), "waiting to send");
    EXPECT_TRUE(list->child(0)->text(QAccessible::Description).startsWith("finished, waiting to send"));
    SaveScreenshot(Window(), "list-waiting-to-send");

    // Only a change the service has not seen can be made on a waiting row.
    FinishByCircle(0);
    // Row 0 already waits to be finished, so the second finish is turned away and adds nothing:
    // the count after the restart is still 3.
    EXPECT_EQ(Status(), "This change is waiting to be sent.");

    const std::string path = TOutbox::PathFor("d@x.org");
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix: the file lies in the data folder set above.
    EXPECT_EQ(path.rfind(data + "/TovikTodo/waiting-", 0), 0u) << path;
    const std::string sealed = QueueFile();
    ASSERT_EQ(sealed.substr(0, 4), "TVK2") << "kept, sealed and bound to its account";
    // Looks in the raw bytes for the title of an add, part of another, the title of the finished
    // item, the token and the account's address.
    for (const char* secret : {"first thing", "second", "plain", "tok", "d@x.org"})
        EXPECT_EQ(sealed.find(secret), std::string::npos) << secret << " readable in the file";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mode also holds the file's type; the mask keeps the nine permission bits. 0600 lets the
    // owner read and write and gives others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Nothing in memory survives this, so the same count and rows afterwards must have come from
    // disk.
    Restart();
    EXPECT_TRUE(Window().Offline());
    EXPECT_EQ(Status(), "3 changes waiting to be sent");
    EXPECT_EQ(ShownRows(), waiting) << "kept through the restart";

    // Drops the load made by SetUp from the log, which would otherwise count as a third GET below.
    Service.ClearRequests();
    ComeBack();
    // The adds carry their titles. The finish names its item in the target and has an empty object
    // for a body.
    const std::string sentInOrder =
        "/api/v1/tasks { \"title\" : \"first thing\" }\n"
        "/api/v1/tasks { \"title\" : \"second thing\" }\n"
        "/api/v1/tasks/11/complete {}\n";
    EXPECT_EQ(Posts(), sentInOrder);
    EXPECT_FALSE(Window().Offline());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(QueueFile(), "") << "nothing left waiting";
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 2u) << "the retry's load, then the reload after sending";
    for (const auto& [title, state] : ShownRows()) EXPECT_EQ(state, TItemWaiting::None) << title;
    // Two more chances to send, a load and a fresh start, both with the service in reach. The log
    // is not cleared, so it must still equal the three lines from before.
    Load();
    Restart();
    EXPECT_EQ(Posts(), sentInOrder) << "each sent once";
}

TEST_F(OfflineQueue, AChangeTheServiceRefusesOrMayHaveMissedIsNamedAndDropped) {
    GoAway();
    Add("too long");
    FinishByCircle(1);
    Add("also too long");
    ASSERT_EQ(Status(), "3 changes waiting to be sent");
    Service.Route("POST", "/api/v1/tasks",
                  ScriptedReply::Json(422, R"({"error":"invalid","message":"That is too long."})"));
    Service.Route("POST", "/api/v1/tasks/12/complete", ScriptedReply::Failing(Fault::CloseBeforeAnswer));
    Service.ClearRequests();
    ComeBack();
    // Too long for the line: it shows cut, whole in its tooltip and to screen readers.
    EXPECT_EQ(Get<QLabel>("StatusLabel")->accessibleName(),
              "\"\u2068too long\u2069\" could not be sent: That is too long. "
              "\"\u2068due\u2069\" may not have been sent: Tovik did not answer. "
              "\"\u2068also too long\u2069\" could not be sent: That is too long.");
    EXPECT_EQ(StatusColour(), DangerColour);
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u) << "each tried once, the next still went";
    EXPECT_EQ(Count("POST", "/api/v1/tasks/12/complete"), 1u);
    // The finish whose answer was lost is not sent again blindly: the list
    // still shows the item, so the user is asked.
    ASSERT_EQ(QueuedTitles(), std::vector<std::string>{"due"});
    ASSERT_TRUE(AnswerSendAgain("DontSendButton", "\"\u2068due\u2069\" may not have been sent to Tovik."));
    EXPECT_EQ(QueueFile(), "") << "dropped as the user said";
    for (const auto& [title, state] : ShownRows()) EXPECT_EQ(state, TItemWaiting::None) << title;
    Load();
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u);
    EXPECT_EQ(Count("POST", "/api/v1/tasks/12/complete"), 1u);
}

// Here the service is reached and takes the request, but closes without answering. Unlike a failed
// connection, this must not put the change in the queue, because a later sending might repeat it.
TEST_F(OfflineQueue, ARequestThatMayHaveArrivedIsNeverQueuedOrSentAgain) {
    // One way of making a change: the name marks its failures in the output, the target is the
    // route that will fail, and act makes the change in the window.
    struct Row {
        const char* name;
        const char* target;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"add", "/api/v1/tasks", [this] { Add("maybe added"); }},
        {"finish", "/api/v1/tasks/11/complete", [this] { FinishByCircle(0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.Route("POST", row.target, ScriptedReply::Failing(Fault::CloseBeforeAnswer));
        row.act();
        EXPECT_EQ(Status(), "Tovik did not answer.") << "reported as before";
        EXPECT_EQ(StatusColour(), DangerColour);
        // No file and no running retry timer: neither a restart nor a later retry has anything to
        // send.
        EXPECT_EQ(QueueFile(), "");
        EXPECT_FALSE(Window().RetryTimer()->isActive());
        // Gives the window an occasion to send waiting changes; the count must stay at the one
        // request made by act.
        Load();
        EXPECT_EQ(Count("POST", row.target), 1u) << "no second request";
        for (const auto& [title, state] : ShownRows()) EXPECT_EQ(state, TItemWaiting::None) << title;
    }
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "maybe added") << "the text stays, as before";

    // Any other change of an item waits too, shown on its card.
    GoAway();
    // Item 12 is the second loaded row, which is why the state is read at index 1. No connection
    // is made this time, so the change can safely wait.
    Window().SnoozeItem(12, "1d");
    Settle();
    EXPECT_EQ(Status(), "1 change waiting to be sent");
    EXPECT_NE(QueueFile(), "");
    EXPECT_EQ(ShownRows()[1].second, TItemWaiting::ToChange);
}

// A certificate that does not pass stops the request before it leaves, as
// no connection does: the add waits instead of being lost or sent twice.
TEST_F(OfflineQueue, AnAddStoppedByTheServicesCertificateWaitsToBeSent) {
    // The server's certificate comes from an authority the client does not know, so the TLS
    // handshake fails before any HTTP request is written.
    DevServer untrusted(TestCertificates::Get().UnknownAuthority());
    Api = TTovikApi(untrusted.BaseUrl());
    Add("kept though refused");
    // Read back from the sealed file, so the add would also outlast this run.
    EXPECT_EQ(QueuedTitles(), std::vector<std::string>{"kept though refused"});
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "") << "kept, not left to be typed again";
    EXPECT_EQ(Status(), "1 change waiting to be sent");
    // A load the certificate stops says so in its own words, not as an outage.
    Load();
    EXPECT_TRUE(Status().startsWith("The connection to Tovik is not secure: its certificate is not from"))
        << Status().toStdString();
}

// A queue that cannot be written still sends what this run holds, once: with
// no file left, nothing can send it again after a restart.
TEST_F(OfflineQueue, ChangesThatCannotBeWrittenAreStillSentOnce) {
    const std::string data = Home.Path() + "/data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // the fixture's home puts it back
    // The stream below creates a file but no folders, so its parent has to be there first.
    std::filesystem::create_directories(data);
    // An ordinary file now has the name of the folder the queue belongs in, so neither that folder
    // nor a queue file in it can be made. The unnamed stream closes at the end of the statement,
    // before the first add.
    std::ofstream(data + "/TovikTodo") << "a file where the folder goes";
    GoAway();
    Add("first thing");
    Add("second thing");
    // Two loaded items and two adds, the latter held in memory alone.
    EXPECT_EQ(ShownRows().size(), 4u) << "both wait for this run";
    Service.ClearRequests();
    ComeBack();
    EXPECT_EQ(Posts(), AddPost("first thing") + AddPost("second thing"));
    // Sending must also clear what is held in memory: if it did not, this load would post the adds
    // again.
    Load();
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u) << "sent once each";
}

TEST_F(OfflineQueue, AnUnreadableQueueFileIsReportedAndTheWindowGoesOn) {
    GoAway();
    Add("kept");
    const std::string path = TOutbox::PathFor("d@x.org");
    const std::string sealed = QueueFile();
    std::string flipped = sealed;
    flipped[flipped.size() / 2] ^= 0x01;
    const std::pair<const char*, std::string> rows[] = {
        {"tampered", flipped},
        {"not sealed", R"({"changes":[{"kind":"add","title":"planted"}]})"},
        {"sealed by another key", ""},
    };
    int setAside = 0;
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        if (bytes.empty()) {
            std::filesystem::remove(path);
            TOutbox other(FixedKeyProtector(9));
            TPendingChange planted;
            planted.Title = "planted";
            ASSERT_TRUE(other.Write("d@x.org", {planted}));
        } else {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        const std::string unreadable = QueueFile();
        Restart();
        EXPECT_EQ(Status(), "The changes waiting to be sent could not be read.");
        // Each copy set aside keeps a name of its own: none replaces an earlier one.
        const std::string number = ++setAside > 1 ? "-" + std::to_string(setAside) : "";
        EXPECT_EQ(FileText(path + TOutbox::kAsideSuffix + number), unreadable) << "kept aside, not replaced";
        EXPECT_EQ(ShownRows().size(), 2u) << "the list as it was, nothing planted";
        Add("typed after");
        EXPECT_EQ(Status(), "1 change waiting to be sent") << "a new queue replaces the file";
        EXPECT_EQ(ShownRows().back(), std::make_pair(std::string("typed after"), TItemWaiting::ToAdd));
    }
}

TEST_F(OfflineQueue, TheQueueGoesWithItsAccount) {
    struct Row {
        const char* name;
        std::function<void()> end;
    };
    const Row rows[] = {
        {"rejected token",
         [this] {
             Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(401, R"({"message":"nope"})"));
             ComeBack();
             EXPECT_EQ(Status(),
                       "This device was signed out. Sign in again. 1 change waiting to be sent was not sent.");
             EXPECT_EQ(Count("POST", "/api/v1/tasks"), 0u) << "nothing went with the rejected token";
         }},
        {"forgotten", [this] { Store->Forget(Store->ActiveIndex()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        if (!Store->HasActive()) Store->Add("tok", MakeUser(1, "d@x.org"));
        Api = TTovikApi(Service.BaseUrl());
        Load();
        GoAway();
        Add("kept");
        ASSERT_FALSE(QueueFile().empty());
        row.end();
        EXPECT_EQ(QueueFile(), "") << "removed with the account";
    }
}

// Adds from outside the list window share its queue. Each round puts one before and one after an
// ordinary add, so the order of the rows and of the POSTs shows whether they keep their place.
TEST_F(OfflineQueue, AnAddFromTheSmallWindowOrTheCommandLineWaitsInLineWithTheOthers) {
    struct Row {
        const char* name;
        std::function<void(const QString& title)> add;  // adds and checks what it was told
    };
    const Row rows[] = {
        {"small add window",
         [this](const QString& title) {
             // The small window only knows the function it is given, which here hands the add to
             // the list window. The inner callback holds its own copy of done, so it can still
             // answer after this function has returned.
             TfrmQuickAdd quick([this](const QString& text, const QString& due, auto done) {
                 Window().AddItem(text, due,
                                  [done](TAddEnd end, const TTodoItem*, const QString& told) { done(end, told); });
             });
             quick.Present();
             QTest::keyClicks(Child<QLineEdit>(quick, "Input"), title);
             QTest::keyClick(Child<QLineEdit>(quick, "Input"), Qt::Key_Return);
             Settle();
             EXPECT_TRUE(quick.isVisible()) << "it stays to say what became of the item";
             EXPECT_EQ(Child<QLineEdit>(quick, "Input")->text(), "") << "taken, not left to be added twice";
             EXPECT_EQ(ShownText(quick, "StatusLabel"), "\"" + title + "\" is waiting to be sent to Tovik.");
             EXPECT_NE(TextColour(quick, "StatusLabel"), DangerColour);
         }},
        {"command line",
         [this](const QString& title) {
             // Stays empty until the callback has run. That is checked first, because reading an
             // empty optional is undefined.
             std::optional<TAddEnd> end;
             QString told;
             const TTodoItem* added = nullptr;
             Window().AddItem(title, QString(), [&](TAddEnd e, const TTodoItem* item, const QString& text) {
                 end = e;
                 added = item;
                 told = text;
             });
             Settle();
             ASSERT_TRUE(end.has_value());
             EXPECT_EQ(*end, TAddEnd::Waiting);
             EXPECT_EQ(added, nullptr) << "no number before the service gives one";
             EXPECT_EQ(told, "\"" + title + "\" is waiting to be sent to Tovik.");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string first = row.name + std::string(" first");
        const std::string last = row.name + std::string(" last");
        GoAway();
        row.add(QString::fromStdString(first));  // nothing waits: tried, kept when unreached
        Add("typed between");
        row.add(QString::fromStdString(last));  // behind the others, not tried before them
        EXPECT_EQ(Status(), "3 changes waiting to be sent");
        const Rows shown = ShownRows();
        // Stops before the indexing below if rows are missing. The two loaded items take 0 and 1,
        // the first add 2, the typed one 3 and the last 4.
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[2], std::make_pair(first, TItemWaiting::ToAdd));
        EXPECT_EQ(shown[4], std::make_pair(last, TItemWaiting::ToAdd));

        Service.ClearRequests();
        ComeBack();
        const std::string sentInOrder = AddPost(first) + AddPost("typed between") + AddPost(last);
        EXPECT_EQ(Posts(), sentInOrder);
        EXPECT_EQ(Status(), "");
        Load();
        EXPECT_EQ(Posts(), sentInOrder) << "each sent once";
    }
}

TEST_F(OfflineQueue, AChangeAbandonedBeforeItsRequestLeftStaysInLineAndIsSentOnce) {
    struct Row {
        const char* name;
        std::function<void()> abandon;
    };
    const Row rows[] = {
        {"program ended", [this] { Window_.reset(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window().SetAwayMenu({nullptr, [] { return true; }});  // closing hides it
        GoAway();
        Add("kept thing");
        Api = TTovikApi(Service.BaseUrl());
        Window().RetryTimer()->stop();
        Service.ClearRequests();
        // A load the service holds: the queue's next call waits behind it.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Failing(Fault::Stall));
        Window().LoadList();
        ASSERT_TRUE(WaitFor([this] { return Count("GET", "/api/v1/tasks") == 1; }));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Get<QLineEdit>("Input")->setText("later thing");
        Get<QPushButton>("AddButton")->click();  // sets the waiting changes going
        ASSERT_EQ(QueuedTitles(), (std::vector<std::string>{"kept thing", "later thing"}));
        ASSERT_EQ(QueuedStates()[0], TPendingChange::TState::Sending) << "the first is out, marked";

        row.abandon();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the abandoned transfer ended";
        EXPECT_EQ(QueuedTitles(), (std::vector<std::string>{"kept thing", "later thing"}));
        EXPECT_EQ(QueuedStates()[0], TPendingChange::TState::Waiting) << "first in line again";
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 0u);

        Service.ClearRequests();
        Window().show();
        Load();
        const std::string sentInOrder = AddPost("kept thing") + AddPost("later thing");
        EXPECT_EQ(Posts(), sentInOrder);
        EXPECT_EQ(QueueFile(), "");
        Load();
        EXPECT_EQ(Posts(), sentInOrder) << "each sent once";
    }
}

// A change whose request had left when the program ended stays marked as
// being sent; the next list tells whether it arrived. Where it shows, the
// change leaves the file; where it does not, the user is asked.
TEST_F(OfflineQueue, AChangeAbandonedAfterItsRequestLeftIsLookedForInTheNextList) {
    struct Row {
        const char* name;
        const char* before;  // the list shown when the add was made
        const char* list;    // what the next load shows
        const char* button;  // the answer to the question; none when there is none
        size_t posts;        // adds the service received in all
    };
    const char* shown = R"({"user":{"id":1,"email":"d@x.org"},"open_count":3,"tasks":[
        {"id":11,"title":"call"},{"id":12,"title":"due"},{"id":31,"title":"maybe sent"}]})";
    const char* oldOne = R"({"user":{"id":1,"email":"d@x.org"},"open_count":1,"tasks":[
        {"id":30,"title":"maybe sent"}]})";
    const char* oldAndNew = R"({"user":{"id":1,"email":"d@x.org"},"open_count":2,"tasks":[
        {"id":30,"title":"maybe sent"},{"id":31,"title":"maybe sent"}]})";
    const Row rows[] = {
        {"the list shows it", kTwoItems, shown, nullptr, 1},
        {"not shown, not sent again", kTwoItems, kTwoItems, "DontSendButton", 1},
        {"not shown, sent again", kTwoItems, kTwoItems, "SendAgainButton", 2},
        {"one of its title was there before, alone", oldOne, oldOne, "DontSendButton", 1},
        {"one of its title was there before, and it beside", oldOne, oldAndNew, nullptr, 1},
    };
    Window().SetAwayMenu({nullptr, [] { return true; }});  // closing hides it
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, row.before));
        Load();
        GoAway();
        Add("maybe sent");
        Service.Route("POST", "/api/v1/tasks", ScriptedReply::Failing(Fault::Stall));
        Service.ClearRequests();
        Api = TTovikApi(Service.BaseUrl());
        emit Window().RetryTimer()->timeout({});
        ASSERT_TRUE(WaitFor([this] { return Count("POST", "/api/v1/tasks") == 1; }));
        Window().close();
        EXPECT_TRUE(Window().Busy()) << "closing the window leaves the session's call out";
        Window_.reset();  // the program ends
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the abandoned transfer ended";
        EXPECT_EQ(QueuedStates(), std::vector<TPendingChange::TState>{TPendingChange::TState::Sending})
            << "it may have arrived: kept, marked";

        Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, kAdded));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, row.list));
        Window().show();
        Load();
        if (row.button) {
            ASSERT_TRUE(AnswerSendAgain(row.button, "\"\u2068maybe sent\u2069\" may not have been sent to Tovik."));
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "asked once at most";
        EXPECT_EQ(QueueFile(), "");
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), row.posts) << "never sent again unasked";
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Load();
    }
}

// Two adds of one title: the first's answer is lost, the second arrives.
// The next list shows the first only with a second item of the title.
TEST_F(OfflineQueue, AnAddWhoseAnswerWasLostIsNotTakenForOneLikeItThatArrived) {
    struct Row {
        const char* name;
        const char* list;  // what the load after the run shows
        bool asked;        // whether the user is asked about the first
    };
    const Row rows[] = {
        {"only the second arrived", R"({"open_count":1,"tasks":[{"id":40,"title":"twice"}]})", true},
        {"both arrived", R"({"open_count":2,"tasks":[{"id":40,"title":"twice"},{"id":41,"title":"twice"}]})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Load();
        GoAway();
        Add("twice");
        Add("twice");
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, row.list));
        Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, kAdded));
        // In order: the retry's load (the list, then the chat's), then the first add.
        Service.Queue(ScriptedReply::Json(200, kTwoItems));
        Service.Queue(ScriptedReply::Json(404, "{}"));
        Service.Queue(ScriptedReply::Failing(Fault::CloseBeforeAnswer));
        Service.ClearRequests();
        ComeBack();
        if (row.asked) {
            EXPECT_TRUE(AnswerSendAgain("DontSendButton", "\"\u2068twice\u2069\" may not have been sent to Tovik."));
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QueueFile(), "");
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u) << "each sent once";
    }
}

namespace {

// Runs this test again in a mount namespace of its own, where it may mount
// a small file system; true in that run.
bool InOwnMounts(const char* test) {
    if (std::getenv("TOVIK_TEST_OWN_MOUNTS")) return true;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "TOVIK_TEST_OWN_MOUNTS=1 unshare -Urm '" + self + "' --gtest_filter=" + test;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return false;
}

// Fills the file system of `folder` to its last byte.
void FillUp(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
}

}  // namespace

// Every way two copies of the waiting changes can meet, or their file can
// fail: each change is sent exactly once, none is lost, none is replayed.
TEST_F(OfflineQueue, EachWaitingChangeIsSentOnceWhateverHappensToItsFile) {
    if (!InOwnMounts("OfflineQueue.EachWaitingChangeIsSentOnceWhateverHappensToItsFile")) return;
    const auto sentOnce = [this](const std::vector<std::string>& titles) {
        const std::string posts = Posts();
        for (const std::string& title : titles) {
            const std::string post = AddPost(title);
            size_t count = 0;
            for (size_t at = posts.find(post); at != std::string::npos; at = posts.find(post, at + 1)) ++count;
            EXPECT_EQ(count, 1u) << title;
        }
    };
    const auto restartAndLoad = [this] {
        Restart();
        Settle();
        EXPECT_EQ(QueueFile(), "");
    };
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, kAdded).After(30));
    {
        SCOPED_TRACE("two programs sending");
        GoAway();
        Add("one");
        Add("two");
        TAccountStore otherStore(FixedKeyProtector());
        TAccountSession other(otherStore, Api, otherStore.Active());
        other.Add("three", QString(),
                  [](TAddEnd end, const TTodoItem*, const QString&) { EXPECT_EQ(end, TAddEnd::Waiting); });
        EXPECT_EQ(QueuedTitles(), (std::vector<std::string>{"one", "two", "three"})) << "behind the first program's";
        Api = TTovikApi(Service.BaseUrl());
        Service.ClearRequests();
        // Both load and send at once, and again until nothing waits.
        for (int round = 0; round < 5 && !QueueFile().empty(); ++round) {
            Window().LoadList();
            other.LoadList();
            ASSERT_TRUE(WaitFor([&] { return !Window().Busy() && !other.Busy(); }));
        }
        sentOnce({"one", "two", "three"});
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 3u);
    }
    restartAndLoad();
    {
        SCOPED_TRACE("a failing write");
        const std::string data = Home.Path() + "/small";
        std::filesystem::create_directories(data);
        ASSERT_EQ(std::system(("mount -t tmpfs -o size=64k tmpfs " + data).c_str()), 0);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // the fixture's home puts it back
        GoAway();
        Add("kept first");
        Add("kept second");
        const std::string kept = QueueFile();
        FillUp(data);
        Add("typed on a full disk");
        EXPECT_TRUE(Status().startsWith("The changes waiting to be sent could not be kept for the next start: "))
            << Status().toStdString();
        EXPECT_TRUE(Get<QLabel>("StatusLabel")->accessibleName().endsWith("No space left on device"))
            << Get<QLabel>("StatusLabel")->accessibleName().toStdString();
        EXPECT_EQ(QueueFile(), kept) << "the old file stays whole";
        EXPECT_EQ(ShownRows().size(), 5u) << "the run goes on from memory";
        // The first cannot be marked as being sent: nothing goes.
        Service.ClearRequests();
        ComeBack();
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 0u);
        EXPECT_TRUE(Status().contains("could not be marked as being sent")) << Status().toStdString();
        EXPECT_EQ(QueueFile(), kept);
        std::filesystem::remove(data + "/filler");
        ComeBack();
        EXPECT_EQ(Posts(), AddPost("kept first") + AddPost("kept second") + AddPost("typed on a full disk"));
        EXPECT_EQ(QueueFile(), "");
        restartAndLoad();
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 3u) << "none sent again";
        Window_.reset();
        ::umount2(data.c_str(), MNT_DETACH);
        ::unsetenv("XDG_DATA_HOME");
    }
    restartAndLoad();
    {
        SCOPED_TRACE("a restored old copy");
        GoAway();
        Add("sent before the copy came back");
        const std::string backup = QueueFile();
        Service.ClearRequests();
        ComeBack();
        std::ofstream(TOutbox::PathFor("d@x.org"), std::ios::binary | std::ios::trunc) << backup;
        Restart();
        Settle();
        EXPECT_EQ(Status(), "The changes waiting to be sent could not be read.");
        GoAway();
        Add("made after");
        ComeBack();
        sentOnce({"sent before the copy came back", "made after"});
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u) << "the old copy is never sent";
    }
    restartAndLoad();
    {
        SCOPED_TRACE("a copy under another account's name");
        Store->Add("tok-b", MakeUser(2, "b@x.org"));
        Store->SwitchToUser(1);
        GoAway();
        Add("Dana's");
        std::ofstream(TOutbox::PathFor("b@x.org"), std::ios::binary | std::ios::trunc) << QueueFile();
        Service.ClearRequests();
        ComeBack();
        TAccountSession bob(*Store, Api, Store->Account(Store->IndexOfUser(2)));
        bob.LoadList();
        ASSERT_TRUE(WaitFor([&] { return !bob.Busy(); }));
        EXPECT_EQ(bob.Status().Text, "The changes waiting to be sent could not be read.");
        sentOnce({"Dana's"});
        EXPECT_EQ(Count("POST", "/api/v1/tasks"), 1u) << "never with another account's token";
    }
}

// The second add's answer comes while the file cannot be locked: the first,
// its answer lost, still learns of the item that is not it.
TEST_F(OfflineQueue, AnAddAnsweredWhileTheFileCannotBeWrittenStillCountsForOneLikeIt) {
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    Load();
    GoAway();
    Add("twice");
    Add("twice");
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, kAdded).After(1500));
    // In order: the retry's load (the list, then the chat's), then the first add.
    Service.Queue(ScriptedReply::Json(200, kTwoItems));
    Service.Queue(ScriptedReply::Json(404, "{}"));
    Service.Queue(ScriptedReply::Failing(Fault::CloseBeforeAnswer));
    Service.ClearRequests();
    Api = TTovikApi(Service.BaseUrl());
    ASSERT_TRUE(Window().RetryTimer()->isActive());
    emit Window().RetryTimer()->timeout({});
    ASSERT_TRUE(WaitFor([&] { return Count("POST", "/api/v1/tasks") == 2; }));
    const std::string path = TOutbox::PathFor("d@x.org");
    const std::string lockPath = path.substr(0, path.size() - 4) + ".lock";
    std::filesystem::remove(lockPath);
    std::filesystem::create_directory(lockPath);  // a lock file that cannot be opened
    Settle();
    std::filesystem::remove(lockPath);
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"open_count":1,"tasks":[{"id":40,"title":"twice"}]})"));
    ASSERT_TRUE(Window().RetryTimer()->isActive());
    emit Window().RetryTimer()->timeout({});
    Settle();
    EXPECT_TRUE(AnswerSendAgain("DontSendButton", "\"\u2068twice\u2069\" may not have been sent to Tovik."))
        << "the first add, never shown, is not taken as arrived";
    EXPECT_EQ(QueueFile(), "");
    EXPECT_EQ(Count("POST", "/api/v1/tasks"), 2u);
}
