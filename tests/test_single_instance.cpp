// The running program's local socket and the command line that talks to it.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <string>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "command_line.h"
#include "single_instance.h"
#include "temp_home.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Sends `bytes` from another thread as a foreign program would, and returns
// all it gets back before the program closes the connection.
std::future<std::string> SendRaw(const QString& path, std::string bytes) {
    return std::async(std::launch::async, [path = path.toStdString(), bytes = std::move(bytes)] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return std::string("<no connection>");
        }
        (void)!::write(fd, bytes.data(), bytes.size());
        std::string answer;
        char chunk[256];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(n));
        ::close(fd);
        return answer;
    });
}

std::string Await(std::future<std::string>& answer) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return answer.get();
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Server.Listen(), TInstanceServer::TOutcome::Listening); }
    TempHome Home;
    std::vector<TInstanceCommand> Received;
    TInstanceServer Server{[this](const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
        Received.push_back(command);
        answer({true, QStringLiteral("Added #7 \"") + command.Title + QStringLiteral("\"")});
    }};
};

}  // namespace

TEST_F(InstanceTest, TakesItsCommandsAndIgnoresAnythingElse) {
    const struct {
        const char* sent;
        bool taken;
    } rows[] = {
        {R"({"command":"show"})"
         "\n",
         true},
        {R"({"command":"quick-add"})"
         "\n",
         true},
        {R"({"command":"add","title":"call Sam","due":"friday"})"
         "\n",
         true},
        {R"({"command":"add","title":"  "})"
         "\n",
         false},
        {R"({"command":"quit"})"
         "\n",
         false},
        {R"({"command":"show"})", false},  // never ends its line
        {"rm -rf ~\n", false},
        {"[\"show\"]\n", false},
        {"\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        Received.clear();
        auto answer = SendRaw(Server.Path(), row.sent);
        if (!row.taken && std::string(row.sent).back() != '\n') {
            // Nothing more comes: the program drops the sender after its deadline.
            EXPECT_EQ(Await(answer), "");
            EXPECT_TRUE(Received.empty());
            continue;
        }
        const std::string reply = Await(answer);
        EXPECT_EQ(Received.size(), row.taken ? 1u : 0u);
        EXPECT_EQ(reply.empty(), !row.taken) << reply;
    }
}

TEST_F(InstanceTest, TheSocketIsTheUsersAloneAndALaterStartFindsIt) {
    struct stat info {};
    ASSERT_EQ(::lstat(Server.Path().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    const QString folder = PrivateRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(Server.Path().startsWith(folder + "/"));

    TInstanceServer another([](const TInstanceCommand&, TInstanceServer::TAnswer) {});
    EXPECT_EQ(another.Listen(), TInstanceServer::TOutcome::AnotherRuns);
}

TEST(InstanceFolder, AFolderOthersCanEnterIsNotUsed) {
    TempHome home;
    const QByteArray open = QByteArray::fromStdString(home.Path()) + "/open";
    ASSERT_EQ(::mkdir(open.constData(), 0755), 0);
    ::chmod(open.constData(), 0755);
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", open);
    const QString folder = PrivateRuntimeFolder();
    qputenv("XDG_RUNTIME_DIR", before);
    EXPECT_FALSE(folder.startsWith(QString::fromLocal8Bit(open))) << folder.toStdString();
    if (!folder.isEmpty()) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << "the private folder instead";
    }
}

TEST(InstanceServer, ASocketLeftByAKilledProgramIsReplaced) {
    TempHome home;
    const QString path = QString::fromStdString(home.Path()) + "/stale";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.toLocal8Bit().constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // bound, never listened: what a killed program leaves

    TInstanceServer server([](const TInstanceCommand&, TInstanceServer::TAnswer answer) { answer({true, {}}); });
    EXPECT_EQ(server.Listen(path), TInstanceServer::TOutcome::Listening);
    auto answer = SendRaw(path, "{\"command\":\"show\"}\n");
    EXPECT_NE(Await(answer).find("\"ok\":true"), std::string::npos);
}

TEST(InstanceServer, ACommandDroppedUnansweredTellsItsSender) {
    TempHome home;
    const QString path = QString::fromStdString(home.Path()) + "/socket";
    TInstanceServer server([](const TInstanceCommand&, TInstanceServer::TAnswer) {});  // e.g. its window closed
    ASSERT_EQ(server.Listen(path), TInstanceServer::TOutcome::Listening);
    auto answer = SendRaw(path, "{\"command\":\"add\",\"title\":\"x\"}\n");
    EXPECT_NE(Await(answer).find("\"ok\":false"), std::string::npos);
}

TEST(CommandLine, ReadsWhatTheUserAsks) {
    const struct {
        QStringList arguments;
        std::optional<int> status;
        bool hidden, quickAdd, add;
        QString title, due;
    } rows[] = {
        {{}, std::nullopt, false, false, false, {}, {}},
        {{"--hidden"}, std::nullopt, true, false, false, {}, {}},
        {{"--quick-add"}, std::nullopt, false, true, false, {}, {}},
        {{"--add", " call the dentist ", "--due", "tomorrow 9am"},
         std::nullopt,
         false,
         false,
         true,
         "call the dentist",
         "tomorrow 9am"},
        {{"--add=buy milk"}, std::nullopt, false, false, true, "buy milk", {}},
        {{"--help"}, 0, false, false, false, {}, {}},
        {{"--version"}, 0, false, false, false, {}, {}},
        {{"--add"}, 2, false, false, false, {}, {}},
        {{"--add", "  "}, 2, false, false, false, {}, {}},
        {{"--due", "friday"}, 2, false, false, false, {}, {}},
        {{"--add", "x", "--quick-add"}, 2, false, false, false, {}, {}},
        {{"--frobnicate"}, 2, false, false, false, {}, {}},
        {{"stray"}, 2, false, false, false, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        TCommandLine line;
        EXPECT_EQ(ParseCommandLine(QStringList{"tovik"} + row.arguments, line), row.status);
        if (row.status) continue;
        EXPECT_EQ(line.Hidden, row.hidden);
        EXPECT_EQ(line.QuickAdd, row.quickAdd);
        EXPECT_EQ(line.Add, row.add);
        EXPECT_EQ(line.Title, row.title);
        EXPECT_EQ(line.Due, row.due);
    }
}
