// The windows while the service is slow, silent or gone: they keep
// painting and taking events, closing one abandons its call at once, and
// the list window shows the last list it knew with an honest status line.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include "chat_form.h"
#include "done_form.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "modal_driver.h"
#include "sign_in_form.h"
#include "tovik_list_cache.h"
#include "tovik_theme.h"

using namespace tovik;
using namespace tovik::test;

namespace {

using Fault = ScriptedReply::Fault;

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    // The counter must live no longer than it is needed; when it is destroyed Qt takes the filter
    // off the widget, so a local one is enough.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        // False lets the event go on to the widget, so counting does not keep it from painting.
        return false;
    }
};

// A file that cannot be opened gives an empty string, the same as an empty file. The tests below
// use that to check that a kept list is gone.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SilentService : public ListWindow {
protected:
    // While `window` waits on a call the service never answers, a timer
    // keeps firing and the window repaints.
    void ExpectResponsive(QWidget& window, const std::string& method, const std::string& target) {
        // The request must have reached the service first; otherwise the ticks and paints might be
        // counted before the window was waiting for anything.
        ASSERT_TRUE(WaitFor([&] { return Count(method, target) >= 1; })) << "the call went out";
        ASSERT_FALSE(Child<QWidget>(window, "BusyBar")->isHidden()) << "the window shows it is busy";
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        // Installed after the window is already up and followed by update(), so it takes a new
        // paint during the wait to satisfy the check. Five ticks of the 10 ms timer show that the
        // event loop keeps turning as well.
        PaintCounter paints(&window);
        window.update();
        EXPECT_TRUE(WaitFor([&] { return ticks >= 5 && paints.Paints >= 1; })) << "ticks " << ticks;
    }
    // Ending (the window's own call, or the session's at quitting) ends the
    // transfer at once instead of after the minute-long silence limit.
    void ExpectEndedOnce(const std::string& method, const std::string& target) {
        // Transfers run on the global thread pool, and waitForDone returns false if work is still
        // going after 10 seconds. A transfer left to its minute-long limit would fail here.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the abandoned transfer ended";
        EXPECT_EQ(Count(method, target), 1u) << "sent once, never again";
    }
};

}  // namespace

// Closing a window of the account leaves its call to the session: only
// quitting (the session's end) abandons it. The sign-in window's own call
// (a code asked for) goes with the window.
TEST_F(SilentService, EveryWindowStaysResponsiveAndOnlyTheSessionsEndAbandonsItsCall) {
    // A stalled reply accepts the request and then stays silent, which holds each call open for as
    // long as the test needs. Each block below gives a normal answer only to the calls it has to
    // get past.
    Service.SetDefault(ScriptedReply::Failing(Fault::Stall));
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Failing(Fault::Stall));
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Failing(Fault::Stall));
    {
        SCOPED_TRACE("list window, an add");
        // The load needs real answers so that the window is idle before the add; the POST route
        // still stalls.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
        Window().SetAwayMenu({nullptr, [] { return true; }});  // closing hides it
        Window().show();
        Load();
        Get<QLineEdit>("Input")->setText("buy milk");
        Get<QPushButton>("AddButton")->click();
        ExpectResponsive(Window(), "POST", "/api/v1/tasks");
        Window().close();
        EXPECT_TRUE(Window().Busy()) << "closing the window keeps the add out";
        EXPECT_EQ(Get<QLineEdit>("Input")->text(), "buy milk") << "nothing was taken from the composer";
        Window_.reset();  // as at quitting
        ExpectEndedOnce("POST", "/api/v1/tasks");
    }
    {
        SCOPED_TRACE("chat window");
        Service.Route("GET", "/api/v1/chat", ScriptedReply::Failing(Fault::Stall));
        Service.ClearRequests();
        {
            // The inner scope destroys the chat window while its request is out, so the check
            // after it sees what the session does without the window.
            TfrmChat chat(nullptr, Session());
            chat.show();
            ExpectResponsive(chat, "GET", "/api/v1/chat");
        }
        EXPECT_TRUE(Session().Busy()) << "the window went; the session's call did not";
        Session_.reset();
        ExpectEndedOnce("GET", "/api/v1/chat");
    }
    {
        SCOPED_TRACE("sign-in window");
        Service.ClearRequests();
        // This window is given the store and the API instead of the session, so closing it must be
        // enough to end its call and no session is reset here.
        TfrmSignIn signIn(nullptr, *Store, Api);
        signIn.show();
        Child<QLineEdit>(signIn, "EmailEdit")->setText("ann@example.com");
        Child<QPushButton>(signIn, "PrimaryButton")->click();
        ExpectResponsive(signIn, "POST", "/api/v1/auth/request-code");
        signIn.close();
        ExpectEndedOnce("POST", "/api/v1/auth/request-code");
    }
    {
        SCOPED_TRACE("crossed-off window");
        Service.ClearRequests();
        {
            TfrmDone done(nullptr, Session());
            done.show();
            ExpectResponsive(done, "GET", "/api/v1/tasks/done?limit=100");
        }
        // The window is already destroyed; resetting the session is what abandons the call.
        Session_.reset();
        ExpectEndedOnce("GET", "/api/v1/tasks/done?limit=100");
    }
}

TEST_F(SilentService, AChatTickWhileTheLastRefreshIsOutIsSkipped) {
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Failing(Fault::Stall));
    TfrmChat chat(nullptr, Session());
    chat.show();
    ASSERT_TRUE(WaitFor([&] { return Count("GET", "/api/v1/chat") == 1; }));
    // Three refresh ticks while the first request is still unanswered. Each must be skipped, or a
    // slow service would collect a growing pile of requests.
    for (int i = 0; i < 3; ++i) emit chat.RefreshTimer()->timeout({});
    EXPECT_TRUE(chat.Busy());
    chat.close();
    // Closing must also stop the timer, or a closed window would go on asking for refreshes.
    EXPECT_FALSE(chat.RefreshTimer()->isActive());
    Session_.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_EQ(Count("GET", "/api/v1/chat"), 1u) << "no refresh stacked on the one out";
}

TEST_F(ListWindow, TheLastListIsKeptSealedAndShownFirstWhileTheServiceIsDown) {
    Window().show();
    Load();
    Store->Lists().Flush("d@x.org");  // written beside the window, not before it shows
    const std::string path = TListCache::PathFor("d@x.org");
    const std::string sealed = FileText(path);
    ASSERT_FALSE(sealed.empty()) << "kept after a good load";
    // Item title, list name, address, token and name are each searched for as plain bytes; finding
    // one would mean that part was stored unsealed.
    for (const char* secret : {"plain", "Home", "d@x.org", "tok", "Dana"})
        EXPECT_EQ(sealed.find(secret), std::string::npos) << secret << " readable in the file";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: 0600 lets the owner read and
    // write and gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Window_.reset();

    // A new start with the service gone: the kept list paints first.
    const int port = Service.Port();
    // The service keeps running; the window is pointed at a port where nobody listens. Its
    // requests fail, and the scripted routes stay ready for the return.
    Api = TTovikApi("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()));
    // Called before any load, so the cards, the title and the muted status below come from the
    // kept file alone.
    ASSERT_TRUE(Window().ShowCachedList());
    EXPECT_EQ(Window().Cards().size(), 2u);
    EXPECT_EQ(Text("TitleLabel"), "Home");
    EXPECT_TRUE(Status().startsWith("Updated ")) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" - checking\u2026")));
    EXPECT_EQ(StatusColour(), MutedColour);
    Window().show();
    Load();
    EXPECT_TRUE(Window().Offline());
    EXPECT_TRUE(Status().startsWith("Offline since ")) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(". Showing the list as it was."));
    EXPECT_EQ(StatusColour(), DangerColour);
    EXPECT_EQ(Window().Cards().size(), 2u) << "the list stays";
    EXPECT_TRUE(Window().RetryTimer()->isActive()) << "it tries again by itself";
    // The first retry is due after 5 seconds, the short end of a delay that grows with further
    // failures.
    EXPECT_EQ(Window().RetryTimer()->interval(), 5000);

    // Any change of an item waits to be sent, as an add or a finish does.
    Window().SnoozeItem(11, "1d");
    Settle();
    // The count of waiting changes takes the place of the offline line, so the user can see that
    // the snooze was kept and not lost.
    EXPECT_EQ(Status(), "1 change waiting to be sent");

    // Back: the next try returns to the normal state.
    Api = TTovikApi(Service.BaseUrl());
    ASSERT_EQ(Service.Port(), port);
    // One item against the two in the kept list, so a single card shows that the fresh answer
    // replaced it.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},
        "open_count":1,"tasks":[{"id":11,"ref":1,"title":"plain"}]})"));
    emit Window().RetryTimer()->timeout({});
    Settle();
    EXPECT_FALSE(Window().Offline());
    // Empty means that both the offline line and the line about the waiting change are gone.
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Window().Cards().size(), 1u);
    SaveScreenshot(Window(), "list-window-back-online");
}

TEST_F(ListWindow, AKeptListGoesWithItsAccountAndATamperedOneIsIgnored) {
    Load();
    Store->Lists().Flush("d@x.org");
    const std::string path = TListCache::PathFor("d@x.org");
    ASSERT_FALSE(FileText(path).empty());
    {
        SCOPED_TRACE("tampered");
        std::string bytes = FileText(path);
        // Flips a single bit in the middle of the file. The sealing must notice even that and
        // refuse the whole list instead of returning damaged items.
        bytes[bytes.size() / 2] ^= 0x01;
        // The temporary stream is destroyed at the end of the statement, which closes the file, so
        // the changed bytes are written before Read opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        TCachedList list;
        EXPECT_FALSE(Store->Lists().Read("d@x.org", list));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << R"({"saved_at":1,"tasks":[{"title":"planted"}]})";
        EXPECT_FALSE(Store->Lists().Read("d@x.org", list)) << "an unsealed file is nobody's list";
        // A refused file must not block later saving: the next good load writes a new one. Read is
        // used without a Flush here, whereas looking at the file directly needs one.
        Load();
        EXPECT_TRUE(Store->Lists().Read("d@x.org", list)) << "replaced by the next good load";
    }
    {
        SCOPED_TRACE("rejected token");
        // Routed and not queued, so every list request gets the 401. No other account is stored,
        // so the window has nothing to move on to.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(401, R"({"message":"nope"})"));
        Load();
        EXPECT_EQ(Status(), "This device was signed out. Sign in again.");
        EXPECT_TRUE(FileText(path).empty()) << "removed with the account";
    }
    {
        SCOPED_TRACE("forgotten");
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        // The rejection removed the account, so it is added again to get a kept file that Forget
        // can then delete.
        Store->Add("tok", MakeUser(1, "d@x.org"));
        Load();
        Store->Lists().Flush("d@x.org");
        ASSERT_FALSE(FileText(path).empty());
        Store->Forget(Store->ActiveIndex());
        EXPECT_TRUE(FileText(path).empty());
    }
}

// After a switch the other account's kept list shows at once, marked as not
// yet current, and its load replaces it; nothing of the first account stays.
TEST_F(ListWindow, ASwitchedToAccountPaintsItsKeptListFirst) {
    Window().show();
    Load();
    Store->Add("other", MakeUser(2, "o@x.org"));
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"user":{"id":2,"email":"o@x.org","list_name":"Work"},
        "open_count":1,"tasks":[{"id":31,"ref":1,"title":"theirs"}]})"));
    // Loads as the second account so that a list of one item is kept for it. That is the list
    // expected to appear first after the switch below.
    Load();
    ASSERT_EQ(Text("TitleLabel"), "Work");
    Store->SwitchTo(0);
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    Load();
    ASSERT_EQ(Window().Cards().size(), 2u);

    ModalDriver driver;
    driver.WhenModal([](QWidget* dialog) {
        auto* accounts = dialog->findChild<QListWidget*>(QStringLiteral("AccountList"));
        // Row 1 is the second account, as rows count from zero and it was added last.
        accounts->setCurrentRow(1);
        dialog->findChild<QPushButton*>(QStringLiteral("UseButton"))->click();
    });
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"user":{"id":2,"email":"o@x.org","list_name":"Work"},
        "open_count":2,"tasks":[{"id":31,"ref":1,"title":"theirs"},{"id":32,"ref":2,"title":"new"}]})")
                      .After(500));  // the window is looked at before the answer
    Window().OpenAccounts();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(Store->Active().Token, "other");
    // Read before Settle, while the answer is still held back for 500 ms. The kept list has one
    // item and the delayed answer two, so the number of cards tells which of them is on screen.
    EXPECT_EQ(Text("TitleLabel"), "Work") << "the kept list, before any answer";
    ASSERT_EQ(Window().Cards().size(), 1u);
    EXPECT_EQ(Window().Cards()[0]->Item().Title, "theirs");
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" - checking\u2026"))) << Status().toStdString();
    Settle();
    EXPECT_EQ(Window().Cards().size(), 2u) << "the fresh load replaced it";
    EXPECT_EQ(Service.Last().Header("Authorization"), "Bearer other");
    EXPECT_EQ(Status(), "");
}
