// The stand-in service under abuse: requests no client should send,
// guessing, half-done writes, slow clients, private rooms, and load.
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_failure.h"
#include "devserver_fixture.h"
#include "raw_http.h"
#include "tovik_api.h"

using namespace tovik;
using namespace tovik::test;
using namespace std::chrono_literals;

namespace {

// Sends the devserver hand-built request bytes beside ordinary calls through Api, and checks that
// it answers abuse with the expected status and goes on serving. Post, Get and Chunked each return
// a complete request that asks for the connection to be closed; RawExchange sends one and hands
// back the answer, from which ErrorOf takes the error word. Attempt limits are held per email
// address, so a test that uses up an address cannot go on with it afterwards. Threads that touch a
// test's locals are joined before that test returns.
std::string Post(const std::string& path, const std::string& body, const std::string& token = "") {
    return "POST /api/v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& path, const std::string& token) {
    return "GET /api/v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer " +
           token + "\r\n\r\n";
}

// The size is rounded up to whole chunks: 3 << 20 bytes makes 48 of them. The request carries no
// token, so the 411 expected for it also shows that the missing length is noticed before the
// missing sign-in.
std::string Chunked(size_t bytes) {
    std::string request =
        "POST /api/v1/tasks HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // 64 * 1024 is 65536, which is the hexadecimal 10000 written before each chunk below. Change
    // both together, or the framing breaks.
    const std::string chunk(64 * 1024, 'x');
    for (size_t sent = 0; sent < bytes; sent += chunk.size()) request += "10000\r\n" + chunk + "\r\n";
    return request + "0\r\n\r\n";
}

std::string ErrorOf(const RawAnswer& answer) {
    // With exceptions turned off, a body that is not JSON gives a discarded value. That is not an
    // object, so the caller gets the fallback text and the test prints a readable mismatch.
    const auto json = nlohmann::json::parse(answer.Body, nullptr, false);
    return json.is_object() && json.contains("error") ? json["error"].get<std::string>() : "(no error body)";
}

// Adds nothing to DevServerTest; it gives these tests a suite name of their own.
class AbusedService : public DevServerTest {};

}  // namespace

TEST_F(AbusedService, MalformedRequestsGetA4xxThatSaysWhatWasWrong) {
    const std::string token = DemoToken();
    struct Row {
        const char* name;
        std::string bytes;
        int status;
        const char* error;
    };
    // The large body is 1048576 + 10 spaces with a matching Content-Length, so only its size is at
    // fault. The wrong type row is well-formed JSON whose title is a number.
    const Row rows[] = {
        {"chunked, 3 MiB", Chunked(3 << 20), 411, "length_required"},
        {"a body over 1 MiB", Post("tasks", std::string((1 << 20) + 10, ' '), token), 413, "too_large"},
        {"not HTTP at all", "HELLO THERE\r\n\r\n", 400, "bad_request"},
        {"a request line without a version", "GET /api/v1/tasks\r\n\r\n", 400, "bad_request"},
        {"a wrong body type", Post("tasks", R"({"title":5})", token), 400, "bad_request"},
        {"an address that is not there", Get("nowhere", token), 404, "not_found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RawAnswer answer = RawExchange(Server.Port(), row.bytes, 10s);
        EXPECT_EQ(answer.Status, row.status);
        EXPECT_EQ(ErrorOf(answer), row.error) << answer.Body;
    }
    TApiUser user;
    int32_t count = 0;
    EXPECT_NO_THROW(Api.Tasks(token, user, count)) << "the service is still up";
}

TEST_F(AbusedService, GuessingIsLimitedPerAddressAcrossCodes) {
    // Every call counts as a code request for that address. The guesser asks twice, which stays
    // below the limit of five.
    const auto codeFor = [&](const std::string& email) {
        Api.RequestCode(email);
        return Server.CodeFor(email);
    };
    // Codes asked for: five in the window, then refused.
    for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(Api.RequestCode("asker@example.com"));
    EXPECT_EQ(CaptureFailure([&] { Api.RequestCode("asker@example.com"); }).HttpStatus, 429);

    // Wrong codes: ten, across two codes, then even the right one is refused.
    TApiUser user;
    std::string code = codeFor("guesser@example.com");
    // Four guesses go against the first code and six against the second. A count kept per code
    // would stand at six afterwards and let the right code in.
    for (int i = 0; i < 10; ++i) {
        if (i == 4) code = codeFor("guesser@example.com");  // a new code does not start the count again
        EXPECT_EQ(CaptureFailure([&] { Api.VerifyCode("guesser@example.com", "000000", user); }).HttpStatus, 422) << i;
    }
    // The newest code is used here, so 429 instead of success shows that the count decides before
    // the code does.
    const ETovikApi locked = CaptureFailure([&] { Api.VerifyCode("guesser@example.com", code, user); });
    EXPECT_EQ(locked.HttpStatus, 429);
    EXPECT_EQ(locked.Code, "too_many_attempts");

    // Passwords: the same limit.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CaptureFailure([&] { Api.SignIn("demo@example.com", "wrong", user); }).HttpStatus, 401) << i;
    EXPECT_EQ(CaptureFailure([&] { Api.SignIn("demo@example.com", "demo", user); }).HttpStatus, 429);
    EXPECT_NO_THROW(Api.RequestCode("someone.else@example.com")) << "other addresses are not held";
}

TEST_F(AbusedService, AnUpdateRefusedOnOneFieldWritesNone) {
    const std::string token = DemoToken();
    const TTodoItem item = Api.AddTask(token, "before", "");
    // The title alone would be accepted; only the 20000 characters of notes are refused. A service
    // that wrote field by field would leave "after" behind.
    const ETovikApi refused =
        CaptureFailure([&] { Api.UpdateTask(token, item.Id, "after", std::string(20000, 'n'), "", false); });
    EXPECT_EQ(refused.HttpStatus, 422);
    TApiUser user;
    int32_t count = 0;
    for (const TTodoItem& open : Api.Tasks(token, user, count)) {
        if (open.Id == item.Id) {
            EXPECT_EQ(open.Title, "before") << "the title was not written";
        }
    }
}

TEST_F(AbusedService, SlowClientsHoldNobodyElse) {
    const std::string token = DemoToken();
    // Declared before the thread that writes through it, so the connections are still there until
    // that thread is joined.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 10; ++i) {
        slow.push_back(std::make_unique<RawConnection>(Server.Port()));
        slow.back()->Send("GET /api/v1/tasks HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    // A header line every 500 ms, never the blank line that would end the head. The connections
    // are thus never idle for long, and a limit on silence alone would not cut them off. Twenty
    // lines keep this up for about ten seconds.
    std::thread dripping([&] {
        for (int line = 0; !done && line < 20; ++line) {
            for (auto& connection : slow) connection->Send("X-Slow-" + std::to_string(line) + ": 1\r\n");
            std::this_thread::sleep_for(500ms);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const auto started = std::chrono::steady_clock::now();
        TTovikApi fresh(Server.BaseUrl());
        TApiUser user;
        int32_t count = 0;
        EXPECT_NO_THROW(fresh.Tasks(token, user, count));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "a request waited behind the slow clients";
    }
    bool closed = false;
    // This has to come before done is set: once the dripping stops, an ordinary idle timeout could
    // close the connection and the check would prove less.
    slow.front()->ReadUntilClosed(8s, closed);
    EXPECT_TRUE(closed) << "a request head that keeps trickling in is cut off";
    // The thread sees the flag after its current sleep, at most about half a second later. It must
    // be joined, since destroying a joinable std::thread ends the process.
    done = true;
    dripping.join();
}

TEST_F(AbusedService, ANewAccountsChatIsPrivate) {
    TApiUser newcomer;
    Api.RequestCode("new@example.com");
    const std::string token = Api.VerifyCode("new@example.com", Server.CodeFor("new@example.com"), newcomer);
    const TChatRoom room = Api.Chat(token, 0);
    // An assertion that stops the test, because the next line reads the first person.
    ASSERT_EQ(room.People.size(), 1u) << "nobody else in the room";
    EXPECT_TRUE(room.People[0].IsYou);

    TApiUser sam;
    Api.RequestCode("sam@example.com");
    const std::string samToken = Api.VerifyCode("sam@example.com", Server.CodeFor("sam@example.com"), sam);
    // The same token opens the demo account's room below, so this refusal is about the newcomer's
    // room and not about Sam's sign-in.
    EXPECT_EQ(CaptureFailure([&] { Api.Chat(samToken, newcomer.Id); }).HttpStatus, 403);
    TApiUser demo;
    const std::string demoToken = Api.SignIn("demo@example.com", "demo", demo);
    EXPECT_NO_THROW(Api.Chat(samToken, demo.Id)) << "the demo list still has Sam";
}

TEST_F(AbusedService, EightClientsOfFiveHundredRequestsEachLeaveEveryCountRight) {
    const std::string token = DemoToken();
    TApiUser user;
    int32_t before = 0;
    Api.Tasks(token, user, before);
    constexpr int kClients = 8;
    constexpr int kRequests = 500;
    // Atomic because all eight threads write them. The threads only count outcomes; the checks run
    // after the joins.
    std::atomic<int> added{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // c is copied because the loop changes it while the thread runs. The rest is taken by
        // reference and outlives the threads, which are joined below.
        clients.emplace_back([&, c] {
            for (int r = 0; r < kRequests; ++r) {
                // Even turns add, so each client adds 250 items and all eight add 2000. The odd
                // turns alternate between the finished list and the chat, 125 each.
                const bool add = r % 2 == 0;
                const RawAnswer answer = RawExchange(
                    Server.Port(),
                    add ? Post("tasks", R"({"title":"load )" + std::to_string(c) + "-" + std::to_string(r) + "\"}",
                               token)
                        : Get(r % 4 == 1 ? "tasks/done?limit=5" : "chat", token));
                if (answer.Status == (add ? 201 : 200)) {
                    added += add;
                } else {
                    ++failed;
                }
            }
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(added, kClients * kRequests / 2);
    int32_t after = 0;
    const TTodoItems items = Api.Tasks(token, user, after);
    EXPECT_EQ(after, before + added);
    // A set drops repeats, so it is as large as the list only when no two items share a Ref. Two
    // adds that drew the same number at once would make it smaller.
    std::set<int32_t> refs;
    for (const TTodoItem& item : items) refs.insert(item.Ref);
    EXPECT_EQ(refs.size(), items.size()) << "every item has a number of its own";
}
