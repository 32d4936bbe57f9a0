// Reminders through a real notification service on a private D-Bus session
// bus, acted on from the notification, and the choices that go with them.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "autostart.h"
#include "clean_text.h"
#include "instance_starts.h"
#include "item_card.h"
#include "list_window_fixture.h"
#include "notification_server.h"
#include "reminder_set.h"
#include "tovik_dock.h"
#include "tovik_settings.h"

using namespace tovik;
using namespace tovik::test;

namespace {

struct Item {
    int Id;
    std::string Title;
    qint64 DueInSeconds;  // from the test's start; negative: overdue
};

std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative and escape them as controls.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
            continue;
        }
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Builds the whole reply of the list request, with each due time counted from `origin`. The open
// count is simply the number of items, whether due or not.
std::string ListJson(const std::vector<Item>& items, const QDateTime& origin) {
    std::string tasks;
    for (const Item& item : items) {
        // The "+0100" in the format is literal text, so it has to agree with the 3600-second
        // offset. The format also drops fractions of a second: with an origin of 10:00:00.700, an
        // offset of 2 gives 10:00:02, which is 1.3 s later, and an offset of 0 is never after the
        // origin.
        const QString due = origin.addSecs(item.DueInSeconds)
                                .toOffsetFromUtc(3600)
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+0100"));
        if (!tasks.empty()) tasks += ",";
        tasks += R"({"id":)" + std::to_string(item.Id) + R"(,"ref":)" + std::to_string(item.Id) + R"(,"title":)" +
                 JsonText(item.Title) + R"(,"due_label":"soon","due_at":")" + due.toStdString() + "\"}";
    }
    return R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"open_count":)" + std::to_string(items.size()) +
           R"(,"tasks":[)" + tasks + "]}";
}

// "body-markup" matters to the expected texts: a server that lists it gets the body with its
// markup characters escaped.
const QStringList kFullServer = {"actions", "body", "body-markup"};
// Key and label alternate in one flat list, as the notification protocol sends actions. The keys
// are what the tests pass to Invoke.
const QStringList kDueNowActions = {"done", "Done", "snooze", "Snooze a day", "default", "Show"};

class RemindersTest : public ListWindow {
protected:
    // With XDG_CONFIG_HOME unset, the configuration folder falls back to .config under the home
    // folder, which is where the login entry test looks for its file.
    void SetUp() override {
        ListWindow::SetUp();
        ::unsetenv("XDG_CONFIG_HOME");
        Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    }
    std::string List(const std::vector<Item>& items) const { return ListJson(items, Origin); }
    // The notification service with `capabilities`, and the program's reminders.
    void Start(const QStringList& capabilities = kFullServer) {
        // May be called again within a test to act as a restart. The old reminders go before the
        // server they talk to, and Origin is taken before the new reminders exist, so a negative
        // offset is overdue from their first load on.
        Reminders.reset();
        Server.reset();
        Origin = QDateTime::currentDateTime();
        Server = std::make_unique<NotificationServer>(Bus.Connect(QStringLiteral("service")), capabilities);
        Reminders = std::make_unique<TReminderSet>(Window(), Bus.Connect(QStringLiteral("program")));
    }
    // The service's list is now `items`; the window loads it.
    void Serve(const std::vector<Item>& items) {
        // Offsets count from the Origin of the last Start, so serving an item again with the same
        // offset gives it exactly the same due time. A failed ASSERT here leaves only this
        // function, not the test that called it.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, List(items)));
        ListWindow::Load();
        ASSERT_EQ(Window().Items().size(), items.size());
    }
    // The notices so far, once there are at least `count`.
    const std::vector<NotificationServer::Call>& AwaitNotices(size_t count) {
        // Waiting this way keeps the event loop running, so timers, replies and D-Bus calls are
        // handled meanwhile. A timeout is recorded but does not stop the test, so callers assert
        // the exact size before indexing, which also catches a surplus notice. The returned
        // reference belongs to Server and ends with the next Start.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Server->Calls().size() >= count; }, 20000))
            << "expected " << count << " notices, got " << Server->Calls().size();
        return Server->Calls();
    }
    // Looks in the current Reminders and gives null for an unknown name. After another Start the
    // action has to be looked up again.
    QAction* Choice(const char* name) {
        for (QAction* action : Reminders->Options.Actions())
            if (action->objectName() == QLatin1String(name)) return action;
        return nullptr;
    }
    // The count covers earlier requests too. To wait for a new one, take Count beforehand and pass
    // that number plus one.
    bool AwaitRequest(const std::string& method, const std::string& target, size_t atLeast = 1) {
        return QTest::qWaitFor([&] { return Count(method, target) >= atLeast; }, 20000);
    }

    QDateTime Origin;  // when the program started
    // Members are destroyed in reverse order, so the reminders go first, then the server, then the
    // bus both are connected to. Keep this order when adding members.
    PrivateBus Bus;
    std::unique_ptr<NotificationServer> Server;
    std::unique_ptr<TReminderSet> Reminders;
};

}  // namespace

// Offsets with and without a colon, a bare local time and "Z" must all parse. Anything else has to
// give an invalid QDateTime.
TEST(DueMoment, ReadsTheServiceTimesAndRefusesTheRest) {
    const struct {
        const char* text;
        bool valid;
    } rows[] = {{"2026-12-18T09:00:00+0100", true},
                {"2026-12-18T09:00:00+01:00", true},
                {"2026-12-18T09:00", true},
                {"2026-12-18T09:00:00Z", true},
                {"", false},
                {"next week", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TReminders::DueMoment(row.text).isValid(), row.valid);
    }
    // The table above checks only validity, so a parser that ignored the offset would pass it.
    // Here 09:00 at +0100 must come out as 08:00 UTC.
    EXPECT_EQ(TReminders::DueMoment("2026-12-18T09:00:00+0100").toUTC(),
              QDateTime(QDate(2026, 12, 18), QTime(8, 0), Qt::UTC));
}

// What the notice contains depends on the server's capabilities: "<b>&" is escaped to
// "&lt;b&gt;&amp;" only where markup is understood, and the buttons are sent only where actions
// are supported.
TEST_F(RemindersTest, AnItemFallingDueGivesOneNoticeWithItsTitleAsPlainText) {
    const struct {
        QStringList capabilities;
        QString body;
        QStringList actions;
    } servers[] = {{kFullServer, "&lt;b&gt;&amp; pay rent", kDueNowActions},
                   {{"actions", "body"}, "<b>& pay rent", kDueNowActions},
                   {{"body"}, "<b>& pay rent", {}}};
    for (const auto& server : servers) {
        SCOPED_TRACE(server.capabilities.join(',').toStdString());
        Start(server.capabilities);
        Serve({});  // the start, with nothing overdue
        // Item 21 falls due shortly after the load, so its notice has to come from waiting for the
        // moment. Item 22 is an hour away and must stay silent.
        Serve({{21, "<b>& pay rent", 2}, {22, "later", 3600}});
        const auto& calls = AwaitNotices(1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Summary, "Due now");
        EXPECT_EQ(calls[0].Body, server.body);
        EXPECT_EQ(calls[0].Actions, server.actions);
        EXPECT_EQ(calls[0].AppName, "TovikTodo");

        // Reloads announce nothing twice; the next item due is the next notice.
        ListWindow::Load();
        ListWindow::Load();
        // Item 21 keeps its due time and must not be announced again, while item 23 is new and
        // already due, so it is announced without further waiting. A repeat for 21 would spoil
        // either the count of two or the second body.
        Serve({{21, "<b>& pay rent", 2}, {23, "added elsewhere", 0}});
        ASSERT_EQ(AwaitNotices(2).size(), 2u);
        EXPECT_EQ(Server->Calls()[1].Body, "added elsewhere");
        Reminders.reset();  // before the window it listens to
        Window_.reset();
    }
}

TEST_F(RemindersTest, TheNoticesButtonsFinishSnoozeAndShowTheItem) {
    Start();
    // The first load after Start sets what counts as overdue at start. Item 33 goes into the
    // summary here and, served again with the same due time, gets no notice of its own.
    Serve({{33, "first", -7200}});
    Serve({{31, "water the plants", 1}, {32, "call Sam", 1}, {33, "first", -7200}});
    const auto& calls = AwaitNotices(3);  // one summary at start, then the two
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Summary, "1 item is overdue");
    // Items 31 and 32 fall due in the same second, so the notices are found by body and not by
    // position.
    std::map<QString, uint> notice;
    for (const auto& call : calls) notice[call.Body] = call.Id;

    // "Done": the same call as the card's, then the list reloads.
    const size_t loads = Count("GET", "/api/v1/tasks");
    Server->Invoke(notice["water the plants"], "done");
    EXPECT_TRUE(AwaitRequest("POST", "/api/v1/tasks/31/complete"));
    // The count was taken before the button was pressed, so only a reload that follows it can
    // satisfy this.
    EXPECT_TRUE(AwaitRequest("GET", "/api/v1/tasks", loads + 1)) << "the list reloads after it";

    // "Snooze a day"; the item comes back with its new due time and is announced at it.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, List({{32, "call Sam", 2}})));
    // The reply with the new due time is already in place, so the reload after the snooze finds
    // it. The offset moves from 1 to 2, and that changed due time is what earns item 32 a second
    // notice.
    Server->Invoke(notice["call Sam"], "snooze");
    EXPECT_TRUE(AwaitRequest("POST", "/api/v1/tasks/32/snooze"));
    for (const auto& request : Service.Requests()) {
        if (request.Target == "/api/v1/tasks/32/snooze") {
            // The quotes are part of the search, so "1d" has to be a complete JSON string in the
            // body.
            EXPECT_NE(request.Body.find("\"1d\""), std::string::npos) << request.Body;
        }
    }
    const auto& again = AwaitNotices(4);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[3].Body, "call Sam") << "announced again at its new time";

    // The notice itself shows the window with that item's card focused.
    Window().hide();
    Server->Invoke(again[3].Id, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().isVisible(); }, 20000));
    // The cast gives null when nothing or some other widget has the focus, hence the check before
    // the card is used.
    auto* card = dynamic_cast<TItemCard*>(Window().focusWidget());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Item().Id, 32);
    SaveScreenshot(Window(), "reminder-shows-card");

    // An action it does not offer does nothing.
    Server->Invoke(again[3].Id, "delete");
    const size_t before = Service.RequestCount();
    ListWindow::Load();
    // A reload makes two requests of its own, so a third would have come from the "delete" action.
    EXPECT_EQ(Service.RequestCount(), before + 2) << "only the reload's own requests";
}

TEST_F(RemindersTest, ItemsOverdueAtStartShareOneSummary) {
    Start();
    Serve({{41, "renew the car insurance", -60},
           {42, "send the report", -3600},
           {43, "book flights", -86400},
           {44, "not yet", 3600}});
    // Item 45 was also due before the start, but it first appears in the second load. It therefore
    // gets a notice of its own instead of joining the summary, and the four known items add
    // nothing.
    Serve({{41, "renew the car insurance", -60},
           {42, "send the report", -3600},
           {43, "book flights", -86400},
           {44, "not yet", 3600},
           {45, "added elsewhere", -1}});
    const auto& calls = AwaitNotices(2);
    ASSERT_EQ(calls.size(), 2u);
    // Item 44 is an hour away and is not counted, which leaves three of the four served. The body
    // has one title per line in the order served.
    EXPECT_EQ(calls[0].Summary, "3 items are overdue");
    EXPECT_EQ(calls[0].Body, "renew the car insurance\nsend the report\nbook flights");
    EXPECT_EQ(calls[1].Summary, "Due now");
    EXPECT_EQ(calls[1].Body, "added elsewhere");

    // Hidden first, so that the window can only become visible through the click.
    Window().hide();
    Server->Invoke(calls[0].Id, "default");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().isVisible(); }, 20000)) << "the summary shows the list";
}

TEST_F(RemindersTest, RemindersTurnedOffGiveNoneAndTheChoiceIsKept) {
    Start();
    QAction* reminders = Choice("RemindersOption");
    ASSERT_TRUE(reminders);
    EXPECT_TRUE(reminders->isChecked()) << "on by default";
    reminders->setChecked(false);
    EXPECT_FALSE(RemindersOn());

    Serve({{51, "one", -60}, {52, "two", -60}, {53, "three", -60}, {54, "now", 0}});
    Start();  // as at the next start: the choice was kept
    EXPECT_FALSE(Choice("RemindersOption")->isChecked());
    // This load happens while reminders are still off, so its four items become known without a
    // notice.
    Serve({{51, "one", -60}, {52, "two", -60}, {53, "three", -60}, {54, "now", 0}});

    // Turned on again: only what falls due from now on.
    Choice("RemindersOption")->setChecked(true);
    EXPECT_TRUE(RemindersOn());
    // Items 54 and 55 have the same due time. What sets them apart is that 54 was already listed
    // while reminders were off, so only 55 may be announced.
    Serve({{51, "one", -60}, {52, "two", -60}, {53, "three", -60}, {54, "now", 0}, {55, "new", 0}});
    const auto& calls = AwaitNotices(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Body, "new");
}

TEST_F(RemindersTest, StartAtLoginWritesAnEntryThatStartsHiddenAndRemovesIt) {
    Start();
    QAction* startAtLogin = Choice("StartAtLoginOption");
    ASSERT_TRUE(startAtLogin);
    EXPECT_FALSE(startAtLogin->isChecked()) << "off by default";
    const QString entry = QString::fromStdString(Home.Path()) + "/.config/autostart/tovik.desktop";
    EXPECT_EQ(entry, AutostartEntryPath());

    startAtLogin->setChecked(true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no autostart entry";
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The path is quoted so that spaces in it do not split the command, and --hidden stays outside
    // the quotes as a separate argument.
    EXPECT_TRUE(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\" --hidden\n"))
        << text.toStdString();

    startAtLogin->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));

    // A folder that cannot be written: the choice stays off and the window says why.
    const QString folder = QString::fromStdString(Home.Path()) + "/.config/autostart";
    // A regular file in the folder's place makes the write fail whatever rights the user has,
    // which removing write permission would not do for root.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    startAtLogin->setChecked(true);
    // The action was just checked, so it has to uncheck itself when the entry cannot be written.
    EXPECT_FALSE(startAtLogin->isChecked());
    EXPECT_TRUE(Status().startsWith("Could not write")) << Status().toStdString();
}

TEST(AutostartEntry, QuotesTheProgramsPathForTheExecLine) {
    // The expected text is a raw string, so the doubled backslashes really stand in the file.
    // Desktop entries are unescaped twice, first as a string value and then as a quoted argument:
    // \\$HOME becomes \$HOME and then a literal $HOME. A percent sign is doubled because a single
    // one starts a field code.
    EXPECT_TRUE(AutostartDesktopEntry("/opt/My Apps/100%/tovik \"x\" $HOME")
                    .contains(R"(Exec="/opt/My Apps/100%%/tovik \\"x\\" \\$HOME" --hidden)"));
}

TEST_F(RemindersTest, TheChoicesFollowTheDockEntriesAndSitInTheHeaderMenu) {
    Window().SetAwayMenu({&InstallDockMenu, [] { return true; }});
    Start();
    Serve({});
    QStringList entries;
    // Separators are recorded as "-", so the grouping is checked along with the order.
    for (QAction* a : DockMenu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries, (QStringList{"Show list", "Add an item\u2026", "Crossed off", "-",
                                    "Remind me when items are due", "Start at login", "-", "Quit TovikTodo"}));
    auto* header = Get<QWidget>("HeaderPanel");
    // With this policy Qt builds the context menu from the widget's own actions, so the list
    // compared next is what the menu shows.
    EXPECT_EQ(header->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The lists hold pointers, so equality means the very same QAction objects and not just equal
    // labels.
    EXPECT_EQ(header->actions(), Reminders->Options.Actions()) << "the same entries, so both show the same state";
    RemoveDockMenu();
}

namespace {

// What a terminal or a notification would act on rather than show: C0 and
// C1 controls, DEL, and bidi embeddings, overrides, isolates and marks.
bool ActsOnTheReader(char32_t c) {
    // Tab and line feed count as controls too, so text has to be split into lines before its
    // characters are tested.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200E || c == 0x200F || c == 0x061C;
}

// The lines of `text`, each checked to hold nothing a reader would act on.
QStringList PlainLines(const QString& text) {
    // Empty parts are kept: a trailing line feed would add an empty last line, which is why
    // callers chop it off first, and an empty text still gives one line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        for (char32_t c : line.toUcs4()) EXPECT_FALSE(ActsOnTheReader(c)) << "U+" << std::hex << uint32_t(c);
    return lines;
}

}  // namespace

// Service text with escape sequences, controls, a direction override, a
// line break or 200,000 characters leaves through the terminal, a notice and
// the login entry as plain lines: in the terminal whole, in a notice cut to
// about 200 characters, and a program path holding any of it is refused for
// the login entry.
TEST_F(RemindersTest, HostileTextLeavesAsPlainLines) {
    const struct {
        const char* name;
        QString text;
        std::string onTheCommandLine;  // what the service is asked for, percent-encoded
        bool refusedForTheLoginEntry;
    } rows[] = {
        {"ESC and OSC sequences", "\x1b]0;owned\x07\x1b[2J\x1b]52;c;aGk=\x1b\\set", "", true},
        {"BEL", "ring\x07ring", "", true},
        {"NUL", QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"), "", true},
        {"U+202E", QStringLiteral("abc\u202Etxt.exe"), "", true},
        {"newline", "first\nExec=/bin/evil", "", true},
        {"200,000 characters", QString(200000, QLatin1Char('x')), "x*200000", false},
    };
    InstanceStarts starts;
    const auto program = starts.Program(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Percent-encoding lets a NUL through, which a command-line argument cannot hold itself.
        // The long row passes the short form "x*200000", since Linux limits a single argument to
        // 128 KiB.
        const std::string encoded =
            row.onTheCommandLine.empty() ? row.text.toUtf8().toPercentEncoding().toStdString() : row.onTheCommandLine;
        // The terminal: an add's output and its failure, the whole text on one line.
        for (const std::string& title : {encoded, "fail:" + encoded}) {
            const InstanceStarts::TEnd end = InstanceStarts::Run({"--add", title}, starts.Environment(true));
            // The plain title has to succeed with status 0, and the one prefixed with "fail:" has
            // to end with status 1.
            EXPECT_EQ(end.Status, title == encoded ? 0 : 1) << end.Output.substr(0, 200);
            ASSERT_FALSE(end.Output.empty());
            EXPECT_EQ(end.Output.back(), '\n');
            const QStringList lines = PlainLines(QString::fromUtf8(end.Output).chopped(1));
            EXPECT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.value(0).contains(OneLine(row.text))) << "the whole text";
        }

        // A notice falling due and the summary of those overdue at start.
        Start();
        const std::string title = row.text.toStdString();
        // The first load puts the title between two ordinary ones in the summary. The second adds
        // it again as item 64, already due, for a notice of its own.
        Serve({{61, "first", -60}, {62, title, -60}, {63, "last", -60}});
        Serve({{61, "first", -60}, {62, title, -60}, {63, "last", -60}, {64, title, 0}});
        const auto& calls = AwaitNotices(2);
        ASSERT_EQ(calls.size(), 2u);
        const QStringList overdue = PlainLines(calls[0].Body);
        // A line feed let through from the middle title would make four lines here.
        ASSERT_EQ(overdue.size(), 3) << "one line per item";
        EXPECT_EQ(overdue[0], "first");
        // Counted in code points, so a character outside the basic plane counts once and not as
        // two UTF-16 units.
        EXPECT_LE(overdue[1].toUcs4().size(), 200);
        EXPECT_EQ(overdue[2], "last");
        const QStringList due = PlainLines(calls[1].Body);
        EXPECT_EQ(due.size(), 1);
        EXPECT_LE(due[0].toUcs4().size(), 200);
        Reminders.reset();
        Window_.reset();

        // The login entry.
        QString error;
        const QString path = QStringLiteral("/opt/") + row.text + QStringLiteral("/tovik");
        EXPECT_EQ(SetStartAtLogin(true, path, error), !row.refusedForTheLoginEntry);
        if (row.refusedForTheLoginEntry) {
            // This relies on no earlier row leaving an entry behind, which is why the accepted
            // path is removed again at the end of its row.
            EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
            EXPECT_TRUE(error.contains("control characters")) << error.toStdString();
            // The message has to meet the same rule as the other outputs: one plain line of
            // bounded length, even for a path that contains a line feed.
            EXPECT_EQ(PlainLines(error).size(), 1);
            EXPECT_LE(error.size(), 400);
            continue;
        }
        QFile entry(AutostartEntryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QStringList lines = PlainLines(QString::fromUtf8(entry.readAll()).chopped(1));
        EXPECT_EQ(lines.filter(QRegularExpression("^Exec=")).size(), 1);
        EXPECT_TRUE(SetStartAtLogin(false, path, error));
    }
}

TEST_F(RemindersTest, ANoticesClickHandsOnTheServersActivationTokenForItsOwnNoticeOnly) {
    Start();
    // A notifier used directly, on its own connection. Nothing is served in this test, so the
    // fixture's reminders have no items and the notices counted are this notifier's.
    TNotifier notifier(Bus.Connect(QStringLiteral("notifier")), {});
    const struct {
        const char* What;
        QString Sent;  // the server's token; null: none sent
        bool ForAnotherNotice;
        QString Handed;
    } rows[] = {
        {"a token", QStringLiteral("4f1c-token_TIME123"), false, QStringLiteral("4f1c-token_TIME123")},
        {"no token", QString(), false, QString()},
        {"a token with a control character", QStringLiteral("bad\ntoken"), false, QString()},
        {"another notice's token", QStringLiteral("other"), true, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        const size_t shown = Server->Calls().size();
        // Stays empty until the callback runs, which tells a click without a token from no click
        // at all.
        std::optional<QString> handed;
        notifier.Notify({QStringLiteral("Due now"),
                         QStringLiteral("x"),
                         {{QStringLiteral("default"), QStringLiteral("Show")}},
                         [&handed](const QString&, const QString& token) { handed = token; }});
        const auto& calls = AwaitNotices(shown + 1);
        const uint id = calls.back().Id;
        QTest::qWait(100);  // the notifier has the server's id for it
        // No notice in this test has the number id + 1000. The token sent for it must not be kept
        // and handed on with the real click that follows without one.
        if (row.ForAnotherNotice) Server->Invoke(id + 1000, QStringLiteral("default"), row.Sent);
        Server->Invoke(id, QStringLiteral("default"), row.ForAnotherNotice ? QString() : row.Sent);
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); }, 10000));
        EXPECT_EQ(*handed, row.Handed);
    }
}
