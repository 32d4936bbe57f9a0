// The list window while the service fails under it: stopped and started
// again, an answer cut off, a long silence. The window stays usable, the
// composer keeps what was typed, and the failure shows in the status line.
#include <algorithm>
#include <chrono>
#include <optional>

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "devserver_fixture.h"
#include "list_window_fixture.h"
#include "tovik_theme.h"

using namespace tovik;
using namespace tovik::test;

namespace {

class FaultyService : public ListWindow {
protected:
    // Settles before returning, so a caller can check the status line and the composer straight
    // away.
    void Add(const QString& text) {
        Get<QLineEdit>("Input")->setText(text);
        Get<QPushButton>("AddButton")->click();
        Settle();
    }
    QString Composer() { return Get<QLineEdit>("Input")->text(); }
};

}  // namespace

// Runs against a real DevServer with its own api and window, so the widgets are looked up on that
// window rather than through Add() and Composer().
TEST_F(FaultyService, AnItemAddedWhileTheServiceIsStoppedIsSentOnceItIsBack) {
    const std::string database = Home.Path() + "/service.db";
    // The port is fixed up front because the api keeps one base address: the second server has to
    // come back on the same port to be found.
    const int port = FakeService::UnusedPort();
    // An optional lets the test destroy the server and later build another in the same variable.
    std::optional<DevServer> server(std::in_place, port, database);
    TTovikApi api(server->BaseUrl());
    TApiUser user;
    Store->Add(api.SignIn("demo@example.com", "demo", user), user);
    TfrmMain window(nullptr, *Store, api);
    window.show();
    window.LoadList();
    WaitIdle(window);
    ASSERT_EQ(ShownText(window, "StatusLabel"), "");
    // The number of items is taken as a baseline, so the checks below hold whatever the account
    // starts with.
    const size_t shown = window.Items().size();

    server.reset();  // stopped mid-session
    window.findChild<QLineEdit*>("Input")->setText("water the plants");
    window.findChild<QPushButton*>("AddButton")->click();
    WaitIdle(window);
    EXPECT_EQ(ShownText(window, "StatusLabel"), "1 change waiting to be sent");
    EXPECT_EQ(window.findChild<QLineEdit*>("Input")->text(), "") << "the typed item waits to be sent";
    EXPECT_EQ(window.Items().size(), shown) << "the list stays";
    ASSERT_TRUE(window.RetryTimer()->isActive());

    server.emplace(port, database);  // back, with what it had
    // Fires the retry by hand instead of waiting out its interval. The empty braces fill the
    // private argument that Qt gives QTimer::timeout.
    emit window.RetryTimer()->timeout({});
    WaitIdle(window);
    EXPECT_EQ(ShownText(window, "StatusLabel"), "");
    EXPECT_EQ(window.Items().size(), shown + 1);
    const auto added = std::count_if(window.Items().begin(), window.Items().end(),
                                     [](const TTodoItem& item) { return item.Title == "water the plants"; });
    EXPECT_EQ(added, 1) << "sent once";
}

TEST_F(FaultyService, AnAnswerCutOffKeepsTheListAndWhatWasNotAdded) {
    using Fault = ScriptedReply::Fault;
    struct Row {
        const char* name;
        const char* method;  // whose answer is cut off
        // A cut-off POST leaves the add unconfirmed, so the text stays for another try. A cut-off
        // GET comes after the add was answered, so the composer is already empty.
        QString composerAfter;
    };
    const Row rows[] = {
        {"the add's answer", "POST", "call mum"},
        {"the reload's answer, after the item was added", "GET", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both routes are set to good answers for each row, because the row before left one of
        // them truncated. The load that follows also has to clear the previous row's error.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
        Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, R"({"task":{"id":5}})"));
        Load();
        ASSERT_EQ(Status(), "");
        Service.Route(row.method, "/api/v1/tasks", ScriptedReply::Failing(Fault::TruncatedBody));
        Add("call mum");
        EXPECT_EQ(Status(), "Could not reach Tovik (error 18).");
        EXPECT_EQ(StatusColour(), DangerColour);
        EXPECT_EQ(Composer(), row.composerAfter);
        // The two cards come from the good load at the top of the row, so a failed reload must not
        // empty or shorten the list.
        EXPECT_EQ(Window().Cards().size(), 2u) << "the list as it was";
    }
}

TEST_F(FaultyService, ALongSilenceEndsAndTheWindowGoesOn) {
    THttpLimits limits;
    // A short limit on the whole request lets the stalled answer end after about a second.
    limits.Total = std::chrono::milliseconds(1000);
    Api.SetLimits(limits);
    Load();
    ASSERT_EQ(Status(), "");
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Failing(ScriptedReply::Fault::Stall));
    // Typed before the stalled load starts, so the check below shows that neither the wait nor its
    // failure touches the composer.
    Get<QLineEdit>("Input")->setText("half typed");
    Load();
    EXPECT_EQ(Status(), "Tovik did not answer.");
    EXPECT_EQ(Composer(), "half typed");
    // The same window then loads normally, which shows that the timeout left nothing stuck and
    // that the next success clears the message.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kTwoItems));
    Load();
    EXPECT_EQ(Status(), "");
}
