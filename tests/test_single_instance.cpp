// The running program's local socket and the command line that talks to it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include "child_process.h"
#include "command_line.h"
#include "hand_over.h"
#include "instance_folder.h"
#include "instance_listener.h"
#include "instance_starts.h"
#include "scoped_environment.h"
#include "single_instance.h"
#include "temp_folder.h"
#include "temp_home.h"
#include "unix_socket.h"

using namespace tovik;
using namespace tovik::test;
using namespace std::chrono_literals;

namespace {

// Builds the address the tests pass to bind and connect. `path` must fit `sun_path` with its
// closing zero byte: snprintf would cut a longer one short, and the address would then name
// another file.
sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// Sends `bytes` from another thread as a foreign program would, and returns
// all it gets back before the program closes the connection.
std::future<std::string> SendRaw(const QString& path, std::string bytes) {
    // The bytes and the path are moved or copied into the task, so it outlives the caller's
    // strings. std::launch::async matters: a deferred task would not start until get(), would
    // never report ready to Await, and would then block the very thread whose event loop serves
    // the socket.
    return std::async(std::launch::async, [path = path.toStdString(), bytes = std::move(bytes)] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = AddressOf(path);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            // A text no server sends, so that a failed connection cannot pass for a command
            // dropped with an empty reply.
            return std::string("<no connection>");
        }
        (void)!::write(fd, bytes.data(), bytes.size());
        std::string answer;
        char chunk[256];
        // Reads until the other end closes (0) or fails (-1). The writing side is not shut down
        // first, so for a line without its line break the server has to end the connection by
        // itself.
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(n));
        ::close(fd);
        return answer;
    });
}

// Waits with the event loop turning, because the server under test lives in this same thread; a
// plain get() would keep it from reading the command at all. The zero-second wait_for just polls
// the future.
std::string Await(std::future<std::string>& answer) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return answer.get();
}

// `line` with "%T" as a moment on the shared monotonic clock `offsetMs` from now.
std::string WithAnswerBy(std::string line, qint64 offsetMs) {
    // Replaces the first "%T" and leaves a line without one as it is. The moment is taken when the
    // line is built, just before it is sent: an offset of -1 is already past on arrival, 3000
    // leaves three seconds.
    const auto at = line.find("%T");
    if (at != std::string::npos) line.replace(at, 2, std::to_string(instance::MonotonicMs() + offsetMs));
    return line;
}

// The process that listens at `path`, or 0.
pid_t ListenerPid(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = AddressOf(path.toStdString());
    ucred peer{};
    socklen_t size = sizeof peer;
    // For a client, SO_PEERCRED gives the process that called listen(). The connection merely has
    // to be queued, not accepted, so this works even when the listener is this thread or a stopped
    // program. connect also follows a symbolic link, so `path` may be the link. When either call
    // fails the answer is 0.
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                         ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return reached ? peer.pid : 0;
}

// The order of the members matters: Home is made before the server that listens under it, and
// Server comes last, so it is destroyed before the vector its handler writes to.
class InstanceTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on a
    // listening server.
    void SetUp() override { ASSERT_EQ(Server.Listen(), TInstanceServer::TOutcome::Listening); }
    TempHome Home;
    std::vector<TInstanceCommand> Received;
    // Answers within the call, so a reply holds both the receipt and the result once the
    // connection closes.
    TInstanceServer Server{[this](const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
        Received.push_back(command);
        answer({true, QStringLiteral("Added #7 \"") + command.Title + QStringLiteral("\"")});
    }};
};

}  // namespace

TEST_F(InstanceTest, TakesItsCommandsInTimeAndIgnoresAnythingElse) {
    // Each row is one connection with one line. `answerByMs` counts only where the line holds
    // "%T"; the rows without it carry 0, which is not used.
    const struct {
        const char* sent;
        qint64 answerByMs;  // from now
        bool taken;
    } rows[] = {
        {"{\"command\":\"show\",\"answer_by\":%T}\n", 3000, true},
        {"{\"command\":\"quick-add\",\"answer_by\":%T}\n", 3000, true},
        {"{\"command\":\"add\",\"title\":\"call Sam\",\"due\":\"friday\",\"answer_by\":%T}\n", 3000, true},
        {"{\"command\":\"add\",\"title\":\"call Sam\",\"answer_by\":%T}\n", -1, false},  // its sender gave up
        {"{\"command\":\"show\"}\n", 0, false},                                          // no moment to answer by
        {"{\"command\":\"add\",\"title\":\"  \",\"answer_by\":%T}\n", 3000, false},
        {"{\"command\":\"quit\",\"answer_by\":%T}\n", 3000, false},
        {"{\"command\":\"show\",\"answer_by\":%T}", 3000, false},  // never ends its line
        {"rm -rf ~\n", 0, false},
        {"[\"show\"]\n", 0, false},
        {"\n", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        // One server serves the whole table, so without this the second taken row would count 2
        // commands instead of 1.
        Received.clear();
        auto answer = SendRaw(Server.Path(), WithAnswerBy(row.sent, row.answerByMs));
        // The reply is complete when the connection has closed, so `Received` is settled before it
        // is counted below.
        const std::string reply = Await(answer);
        EXPECT_EQ(Received.size(), row.taken ? 1u : 0u);
        if (!row.taken) {
            EXPECT_EQ(reply, "") << "dropped unanswered";
            continue;
        }
        // rfind with position 0 tests for a prefix: the receipt has to be the first line, ahead of
        // the result that carries "ok".
        EXPECT_EQ(reply.rfind("{\"received\":true}\n", 0), 0u) << "received at once: " << reply;
        EXPECT_NE(reply.find("\"ok\":true"), std::string::npos) << reply;
    }
}

TEST(InstanceProtocol, ACommandCarriesItsStartsActivationTokenAndNothingThatIsNotOne) {
    const struct {
        const char* What;
        QString Sent;
        QString Taken;
    } rows[] = {
        {"a Wayland token", QStringLiteral("c83d2cc5646c3e99cf9f8feef96c1261"),
         QStringLiteral("c83d2cc5646c3e99cf9f8feef96c1261")},
        {"an X11 startup id", QStringLiteral("launcher-42-host-tovik-0_TIME8123"),
         QStringLiteral("launcher-42-host-tovik-0_TIME8123")},
        {"none", QString(), QString()},
        {"a line break", QStringLiteral("abc\ndef"), QString()},
        {"a space", QStringLiteral("abc def"), QString()},
        {"too long", QString(513, QLatin1Char('a')), QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        // The token's fate must not depend on the command: six rows with three kinds make 18 round
        // trips. A token that is refused arrives empty while the command around it is still
        // decoded.
        for (const auto kind : {TInstanceCommand::Show, TInstanceCommand::QuickAdd, TInstanceCommand::Add}) {
            const TInstanceCommand sent{kind, QStringLiteral("call Sam"), {}, row.Sent};
            const auto received = instance::DecodeCommand(instance::EncodeCommand(sent, 1).trimmed());
            ASSERT_TRUE(received) << "the command itself still runs";
            EXPECT_EQ(received->Command.Command, kind);
            EXPECT_EQ(received->Command.ActivationToken, row.Taken);
        }
    }
    // A start hands on the token its launcher gave it: Wayland's first, else X11's.
    ScopedEnvironment environment;
    // Both variables are set at first, to show which one wins. ShowCommandFor reads them at the
    // time of the call, so changing them between two calls is enough.
    environment.Set("XDG_ACTIVATION_TOKEN", "from-the-compositor");
    environment.Set("DESKTOP_STARTUP_ID", "from-the-launcher_TIME1");
    EXPECT_EQ(ShowCommandFor({}).ActivationToken, QStringLiteral("from-the-compositor"));
    // Set to empty rather than removed: an empty token counts as none, and the X11 one is taken.
    environment.Set("XDG_ACTIVATION_TOKEN", "");
    EXPECT_EQ(ShowCommandFor({}).ActivationToken, QStringLiteral("from-the-launcher_TIME1"));
}

TEST_F(InstanceTest, TheSocketIsTheUsersAloneAndEveryStartFindsIt) {
    const TInstancePlaces places = InstancePlaces();
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    ASSERT_FALSE(runtime.isEmpty()) << "the tests run with a runtime folder";
    EXPECT_EQ(Server.Path(), places.Socket);
    EXPECT_TRUE(Server.Path().startsWith(runtime + "/TovikTodo/")) << Server.Path().toStdString();
    struct stat info {};
    // lstat does not follow links, so this shows that the path is the socket itself and not a link
    // to one.
    ASSERT_EQ(::lstat(QFile::encodeName(Server.Path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 077 covers the rights of the group and of others: a mode of 0600 gives 0, while 0755 would
    // give 055 and fail.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(IsPrivateFolder(runtime + "/TovikTodo"));
    // The cache folder points there, for starts that have no runtime folder.
    EXPECT_TRUE(places.Link.startsWith(QString::fromStdString(Home.Path()) + "/.cache/TovikTodo/"));
    EXPECT_EQ(QFile::symLinkTarget(places.Link), Server.Path());
    // The order is part of what is checked: the socket's own path comes first, the link in the
    // cache folder second.
    EXPECT_EQ(places.Lookups, (QStringList{places.Socket, places.Link}));

    TInstanceServer another([](const TInstanceCommand&, TInstanceServer::TAnswer) {});
    EXPECT_EQ(another.Listen(), TInstanceServer::TOutcome::AnotherRuns);

    // Removed from under it, the socket and its link come back.
    QFile::remove(Server.Path());
    QFile::remove(places.Link);
    // Connecting through the link proves three things at once: the link is back, it leads to a
    // socket, and this process listens there. The wait keeps the event loop turning, which the
    // server needs to restore them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ListenerPid(places.Link) == ::getpid(); }, 20000));
}

// A runtime folder others can enter is not used; the program's own cache
// folder, made open by a loose umask, is made private.
TEST(InstanceFolder, AFolderOthersCanEnterIsNotUsed) {
    TempHome home;
    const QByteArray open = QByteArray::fromStdString(home.Path()) + "/open";
    // mkdir's mode is reduced by the umask: under 077 the folder would come out as 0700, private
    // after all. The chmod that follows makes it 0755 whatever the umask is.
    ASSERT_EQ(::mkdir(open.constData(), 0755), 0);
    ::chmod(open.constData(), 0755);
    const std::string cache = home.Path() + "/.cache/TovikTodo";
    std::filesystem::create_directories(cache);
    ::chmod(cache.c_str(), 0755);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", open);
    const TInstancePlaces places = InstancePlaces();
    // The environment belongs to the whole process, so the variable is put back as soon as the
    // places are known, before a check can fail.
    qputenv("XDG_RUNTIME_DIR", before);
    EXPECT_TRUE(places.Socket.startsWith(QString::fromStdString(cache) + "/"))
        << "the cache folder instead: " << places.Socket.toStdString();
    // The socket already lies in the cache folder, so there is nothing for a link to point to.
    EXPECT_TRUE(places.Link.isEmpty());
    // The folder was 0755 a moment ago and InstancePlaces is what ran since, so asking for the
    // places is what tightens it.
    EXPECT_TRUE(IsPrivateFolder(QString::fromStdString(cache)));
}

TEST(InstanceServer, ASocketLeftByAKilledProgramIsReplaced) {
    TempHome home;
    const QString path = QString::fromStdString(home.Path()) + "/stale";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = AddressOf(path.toStdString());
    // bind creates the file and close leaves it behind. A second bind to that name fails with
    // EADDRINUSE while the file exists, so the server has to tell a dead socket from a live one
    // and remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // bound, never listened: what a killed program leaves

    TInstanceServer server([](const TInstanceCommand&, TInstanceServer::TAnswer answer) { answer({true, {}}); });
    EXPECT_EQ(server.Listen(path), TInstanceServer::TOutcome::Listening);
    // The outcome alone would not show that the new socket is the one at `path`; a full exchange
    // does.
    auto answer = SendRaw(path, WithAnswerBy("{\"command\":\"show\",\"answer_by\":%T}\n", 3000));
    EXPECT_NE(Await(answer).find("\"ok\":true"), std::string::npos);
}

TEST(InstanceServer, ACommandDroppedUnansweredTellsItsSender) {
    TempHome home;
    const QString path = QString::fromStdString(home.Path()) + "/socket";
    // The handler lets its answer go without calling it. The sender must still hear "ok":false,
    // unlike the sender of a malformed line, which is dropped without a word.
    TInstanceServer server([](const TInstanceCommand&, TInstanceServer::TAnswer) {});  // e.g. its window closed
    ASSERT_EQ(server.Listen(path), TInstanceServer::TOutcome::Listening);
    auto answer = SendRaw(path, WithAnswerBy("{\"command\":\"add\",\"title\":\"x\",\"answer_by\":%T}\n", 3000));
    EXPECT_NE(Await(answer).find("\"ok\":false"), std::string::npos);
}

namespace {

// A start of the real program and the program's listening end over one home folder.
class Starts : public ::testing::Test, protected InstanceStarts {
protected:
    // Where a program with `runtime` as its runtime folder listens.
    static QString InstanceSocketIn(const std::string& runtime) {
        // InstancePlaces takes the runtime folder from the environment, so the variable is swapped
        // for the one call and put back before returning.
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
        const QString socket = InstancePlaces().Socket;
        qputenv("XDG_RUNTIME_DIR", before);
        return socket;
    }

    TempHome Home;
};

}  // namespace

// A program that runs is found by every start, and each start is answered
// within its deadlines or told that the program does not answer; no start
// becomes a second program, and the program keeps listening through it all.
TEST_F(Starts, EachStartIsAnsweredInTimeAndNoneBecomesASecondProgram) {
    // `disturb` runs once the program is up, then come the two starts, then `restore`, and after
    // it the check that the program still serves.
    struct Row {
        const char* name;
        bool programHasRuntime;  // false: the start has one instead
        std::vector<std::string> programArguments;
        std::function<bool()> disturb;  // false when it cannot be done here
        int status;
        const char* says;  // when it fails; an add that goes through says "Added" with its title
        std::function<void()> restore;
    };
    // The rows' lambdas hold this pointer by reference and read it when called, so it must be set
    // for the current row before `disturb` runs.
    ChildProcess* program = nullptr;
    std::vector<unix_socket::TFd> held;  // connections and sockets of the test's own
    const std::string cache = Home.Path() + "/.cache/TovikTodo";
    const Row rows[] = {
        {"no XDG_RUNTIME_DIR for the start", true, {}, [] { return true; }, 0, "", {}},
        {"no XDG_RUNTIME_DIR for the program", false, {}, [] { return true; }, 0, "", {}},
        {"a fallback folder owned by another user",
         true,
         {},
         [&] { return ::geteuid() == 0 && ::chown(cache.c_str(), 65534, 65534) == 0; },
         1,
         "no private folder for the socket",
         [&] { (void)!::chown(cache.c_str(), 0, 0); }},
        {"a stopped program",
         true,
         {},
         [&] { return ::kill(program->Pid(), SIGSTOP) == 0; },
         1,
         "does not answer",
         [&] { ::kill(program->Pid(), SIGCONT); }},
        {"a silent server",
         false,
         {},
         [&] {
             // Something listens where the program would, and never takes a connection.
             std::filesystem::remove(SocketPath.toStdString());  // left by the program before
             // A connection to a listening socket succeeds without being accepted, so a start gets
             // through and then hears nothing. It must not take this for the leftover of a killed
             // program. `held` keeps the socket open until the row has been checked.
             held.push_back(unix_socket::Listen(QFile::encodeName(SocketPath), 1));
             return held.back().Valid();
         },
         1,
         "does not answer",
         {}},
        {"a flood of connections under a low open-files limit",
         true,
         {"--max-files", "16"},
         [&] {
             rlimit files{};
             ::getrlimit(RLIMIT_NOFILE, &files);
             // Each connection costs a descriptor on this side too, so the test raises its own
             // soft limit to the hard one. The program is held to 16.
             files.rlim_cur = files.rlim_max;
             ::setrlimit(RLIMIT_NOFILE, &files);
             for (int i = 0; i < 1000; ++i) {
                 unix_socket::TFd fd;
                 // No time is allowed for connecting, so a full queue does not stall the loop.
                 // Failed attempts close with `fd` at the end of the pass, and those that got
                 // through stay open in `held` while the starts run.
                 if (unix_socket::Connect(QFile::encodeName(SocketPath), 0ms, fd) == unix_socket::EConnect::Connected)
                     held.push_back(std::move(fd));
             }
             return !held.empty();
         },
         0,
         "",
         [&] { held.clear(); }},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Counted before a row can be skipped, so the number is the row's place in the table: the
        // third row adds "row-3" even if the second was left out.
        const std::string title = "row-" + std::to_string(++number);
        const bool silent = std::string(row.name) == "a silent server";
        std::unique_ptr<ChildProcess> running;
        if (silent) {
            // No program runs in this row, so the path is worked out here; it must be where the
            // start will look, hence the same runtime folder.
            SocketPath = InstanceSocketIn(Runtime.Path());
        } else {
            running = Program(row.programHasRuntime, row.programArguments);
            program = running.get();
            ASSERT_FALSE(SocketPath.isEmpty());
        }
        if (!row.disturb()) {
            std::cout << "[  SKIPPED ] " << row.name << ": cannot be arranged here\n";
            continue;
        }
        // The runtime folder goes to one side: where the program has it the start does without,
        // and has to find the socket by way of the cache folder.
        const std::vector<std::string> environment = Environment(!row.programHasRuntime || silent);
        // Both starts meet the disturbance, since `restore` comes after them: one asks for the
        // window, the other adds an item.
        const TEnd shown = InstanceStarts::Run({}, environment);
        const TEnd added = InstanceStarts::Run({"--add", title}, environment);
        EXPECT_EQ(shown.Status, row.status) << shown.Output;
        EXPECT_EQ(added.Status, row.status) << added.Output;
        const std::string says = row.status == 0 ? "Added \"" + title + "\"" : row.says;
        EXPECT_NE(added.Output.find(says), std::string::npos) << added.Output;
        if (row.restore) row.restore();
        if (silent) {
            // A start that got no answer must not clear the socket away and listen in its place.
            // Closing it does not remove the file, so the test does that for the next row.
            EXPECT_TRUE(std::filesystem::is_socket(SocketPath.toStdString())) << "left to what listens there";
            held.clear();
            std::filesystem::remove(SocketPath.toStdString());
            continue;
        }
        // Still the one program, listening; a command it did not take in time never runs.
        EXPECT_EQ(ListenerPid(SocketPath), program->Pid());
        // Run after `restore`, this add shows that the program still takes commands. Waiting for
        // its line also gives a program that was stopped time to deal with the row's own command
        // before its output is searched.
        EXPECT_EQ(InstanceStarts::Run({"--add", "after"}, Environment(true)).Status, 0);
        EXPECT_TRUE(program->WaitForLine("ran add after"));
        // Compares two truths: the title was run exactly when the row expects status 0. For the
        // stopped program, "ran add row-4" must be absent even after it goes on.
        EXPECT_EQ(program->Output().find("ran add " + title) != std::string::npos, row.status == 0)
            << program->Output();
    }
}

// The item's text is not in the process list while the command waits.
TEST_F(Starts, AnAddKeepsItsTextOutOfTheProcessList) {
    auto program = Program(true);
    ::kill(program->Pid(), SIGSTOP);  // so the command waits
    // Start returns while the process runs, where Run would wait for its end and leave nothing to
    // look at.
    auto start = Start({"--add", "a secret item"}, Environment(true));
    const std::string cmdline = "/proc/" + std::to_string(start->Pid()) + "/cmdline";
    const auto arguments = [&] {
        std::ifstream in(cmdline, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Until the new process has loaded its program it can still show the test's own command line,
    // in which "secret" is missing anyway. So the client's path has to appear first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return arguments().find(TOVIK_E2E_CLIENT_PATH) == 0; }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return arguments().find("secret") == std::string::npos; }, 20000)) << arguments();
    // The command line of an ended process reads as empty and would pass the check above without
    // proving anything.
    EXPECT_TRUE(start->Running()) << "still waiting for the program";
    ::kill(program->Pid(), SIGCONT);
    start->OutputToEnd(15s);
}

TEST(CommandLine, ReadsWhatTheUserAsks) {
    const QByteArray tooLong(instance::kMaxLineBytes + 1, 'x');
    const struct {
        QStringList arguments;
        const char* input;  // the standard input, for "-"
        // No value means that the program goes on to run; a value is the status to exit with, 0
        // for help and version, 2 for arguments that are refused.
        std::optional<int> status;
        bool hidden, quickAdd, add;
        QString title, due;
    } rows[] = {
        {{}, "", std::nullopt, false, false, false, {}, {}},
        {{"--hidden"}, "", std::nullopt, true, false, false, {}, {}},
        {{"--quick-add"}, "", std::nullopt, false, true, false, {}, {}},
        {{"--add", " call the dentist ", "--due", "tomorrow 9am"},
         "",
         std::nullopt,
         false,
         false,
         true,
         "call the dentist",
         "tomorrow 9am"},
        {{"--add=buy milk"}, "", std::nullopt, false, false, true, "buy milk", {}},
        {{"--add", "-"}, "a secret item\n", std::nullopt, false, false, true, "a secret item", {}},
        {{"--add", "-"}, "two\r\nlines\n", std::nullopt, false, false, true, "two lines", {}},
        {{"--add", "x", "--due", "-"}, "friday 9am\n", std::nullopt, false, false, true, "x", "friday 9am"},
        {{"--add", "-", "--due", "-"}, "x", 2, false, false, false, {}, {}},
        {{"--add", "-"}, "\n", 2, false, false, false, {}, {}},
        {{"--add", "-"}, tooLong.constData(), 2, false, false, false, {}, {}},
        {{"--add", QString(instance::kMaxLineBytes, QLatin1Char('x'))}, "", 2, false, false, false, {}, {}},
        {{"--help"}, "", 0, false, false, false, {}, {}},
        {{"--version"}, "", 0, false, false, false, {}, {}},
        {{"--add"}, "", 2, false, false, false, {}, {}},
        {{"--add", "  "}, "", 2, false, false, false, {}, {}},
        {{"--due", "friday"}, "", 2, false, false, false, {}, {}},
        {{"--add", "x", "--quick-add"}, "", 2, false, false, false, {}, {}},
        {{"--frobnicate"}, "", 2, false, false, false, {}, {}},
        {{"stray"}, "", 2, false, false, false, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').left(80).toStdString());
        int reads = 0;
        // Ignores the size it is passed and hands over the whole input, so the row with
        // kMaxLineBytes + 1 bytes tests that the parser itself refuses what is too long.
        const TInputReader input = [&](qsizetype) {
            ++reads;
            return std::optional<QByteArray>(row.input);
        };
        TCommandLine line;
        EXPECT_EQ(ParseCommandLine(QStringList{"tovik"} + row.arguments, line, input), row.status);
        // Rows without "-" may read nothing. With "-" for both title and due the one input cannot
        // serve twice, and the row is refused with 2.
        EXPECT_LE(reads, 1) << "the standard input is read once";
        // After a refusal or a help text `line` is not looked at, so the remaining columns of
        // those rows are mere filler.
        if (row.status) continue;
        EXPECT_EQ(line.Hidden, row.hidden);
        EXPECT_EQ(line.QuickAdd, row.quickAdd);
        EXPECT_EQ(line.Add, row.add);
        EXPECT_EQ(line.Title, row.title);
        EXPECT_EQ(line.Due, row.due);
    }
}

// An accept that fails for want of descriptors leaves the socket listening:
// the connection waiting then is taken once descriptors are free, and so
// are the later ones.
TEST(InstanceListener, AnAcceptThatFailsKeepsTheSocketListening) {
    TempHome home;
    const QString path = QString::fromStdString(home.Path()) + "/socket";
    int taken = 0;
    TInstanceListener listener([&taken](QLocalSocket*) { ++taken; });
    ASSERT_TRUE(listener.Listen(path));
    const sockaddr_un address = AddressOf(path.toStdString());
    const auto connectOne = [&address] {
        unix_socket::TFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return client;
    };
    // Made before the descriptors run out, since socket() itself would fail afterwards; connecting
    // it later needs no new one.
    unix_socket::TFd waiting(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    // Every descriptor under a low limit is taken, then the connection comes.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Lowers the soft limit alone. The hard limit stays, because a process without privileges
    // could not raise it again at the end.
    const rlimit low{512, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<unix_socket::TFd> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.emplace_back(fd);
    // errno still comes from the open that ended the loop. EMFILE says that this process's own
    // limit was reached, not the system's.
    ASSERT_EQ(errno, EMFILE);
    ASSERT_EQ(::connect(waiting.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The event loop has to turn here, so that the listener notices the connection and tries to
    // accept it while no descriptor is free.
    QTest::qWait(300);
    EXPECT_EQ(taken, 0) << "the accept failed";
    filler.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    // No new connection is made before this check, so the one counted is the one that was waiting
    // during the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken == 1; }, 5000)) << "taken once descriptors are free";
    const unix_socket::TFd later = connectOne();
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken == 2; }, 5000)) << "still listening";
    EXPECT_TRUE(QFile::exists(path));
}
