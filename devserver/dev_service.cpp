/*
 * Answers the client's requests from a SQLite database: it parses the body, picks a handler by
 * path and method, and turns thrown Failures into error answers. A code or password sign-in ends
 * in a random token whose hash is stored, and later requests are tied to a user by hashing the
 * token they carry. Handlers share one connection and rely on the lock and transaction opened in
 * Handle, so they must not be run outside it. Construction creates the tables and fills an empty
 * database with demo data.
 */
#include "dev_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "dev_due.h"
#include "dev_request_readers.h"
#include "dev_secrets.h"

namespace tovik::dev {

using nlohmann::json;

namespace {

// Seconds. A code is still accepted in the second it expires, since the check is expires_at < now.
constexpr std::time_t kCodeLifetime = 15 * 60;
// This limit belongs to one code and starts again with a new one; the window limits below belong
// to the address and carry over from code to code.
constexpr int kCodeAttempts = 5;
// Per address, within the window: codes asked for, and failed guesses of
// codes or passwords, whatever code they were meant for.
constexpr std::time_t kGuessWindow = 15 * 60;
constexpr int64_t kCodeRequestsPerWindow = 5;
constexpr int64_t kFailedGuessesPerWindow = 10;

// Empty parts are kept: "tasks/7/done" gives three parts, "tasks/" gives "tasks" and "", and an
// empty path gives one empty part. The result therefore has at least one element, which Route
// relies on when it reads parts[0].
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::optional<int64_t> ParseId(const std::string& text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "12x", "" and values beyond 64 bits give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string CheckedEmail(const json& body) {
    return CheckedAddress(RequiredText(body, "email"));
}

std::string NameFromEmail(const std::string& email) {
    std::string name = email.substr(0, email.find('@'));
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

}  // namespace

DevService::DevService(const ServiceSettings& settings, std::ostream& out)
    : Db_(settings.DatabasePath), Out_(out), Settings_(settings) {
    CreateSchema();
    // The demo rows go in together or not at all. A half-filled users table would make SeedDemo
    // skip its work at the next start.
    Transaction seeding(Db_);
    SeedDemo();
    seeding.Commit();
}

// Each request runs in one transaction: a refusal part-way leaves nothing
// of what it had written.
Answer DevService::Handle(const Request& request) {
    // Requests run one at a time from here on. The handlers depend on it: they read a count or row
    // and write it back later, and LastInsertId must refer to their own insert.
    std::lock_guard lock(Mutex_);
    try {
        json body = json::object();
        // An empty POST body stays an empty object, so a handler reports the member it misses
        // instead of a JSON error. Bodies of other methods are ignored.
        if (request.Method == "POST" && !request.Body.empty()) {
            // The false turns off parse exceptions; bad input comes back as a discarded value,
            // which the next line turns into a 400 and not a 500.
            body = json::parse(request.Body, nullptr, false);
            if (body.is_discarded()) throw Failure(400, "bad_json", "The request body is not valid JSON.");
            if (!body.is_object()) throw Failure(400, "bad_json", "The request body must be a JSON object.");
        }
        Transaction transaction(Db_);
        try {
            Answer answer = Route(request, body);
            transaction.Commit();
            return answer;
        } catch (const Failure& failure) {
            // Most refusals drop their writes, but a counted wrong guess has to outlive its own
            // refusal.
            if (failure.KeepWrites) transaction.Commit();
            // Passes the refusal on to the outer handler, which builds the answer once the
            // transaction has closed.
            throw;
        }
    } catch (const Failure& failure) {
        return {failure.Status, {{"error", failure.Code}, {"message", failure.what()}}};
    } catch (const std::exception&) {
        // The exception's text is left out of the answer, so database and library messages do not
        // reach the client.
        return {500, {{"error", "server_error"}, {"message", "Something went wrong on our side."}}};
    }
}

Answer DevService::Route(const Request& request, const json& body) {
    const std::vector<std::string> parts = Segments(request.Path);
    const bool get = request.Method == "GET";
    const bool post = request.Method == "POST";

    if (parts.size() == 2 && parts[0] == "auth" && post) {
        if (parts[1] == "request-code") return RequestCode(body);
        if (parts[1] == "verify-code") return VerifyCode(body);
        if (parts[1] == "password") return PasswordSignIn(body);
        if (parts[1] == "logout") return Logout(request);
    }
    // An unknown first part gives 404 without a token. Below tasks and chat the token is checked
    // before the rest of the path, so a mistyped action gives 401 when signed out and 404 when
    // signed in.
    const bool known = parts[0] == "tasks" || parts[0] == "chat";
    if (!known) throw Failure(404, "not_found", "There is nothing at that address.");
    const Caller caller = Authenticate(request);

    if (parts[0] == "tasks") {
        if (parts.size() == 1 && get) return OpenTasks(caller);
        if (parts.size() == 1 && post) return AddTask(caller, body);
        if (parts.size() == 2 && parts[1] == "done" && get) return DoneTasks(caller, request);
        if (parts.size() == 3 && post) {
            // An id that does not parse falls through to the 404 at the end.
            if (auto id = ParseId(parts[1])) return TaskAction(caller, *id, parts[2], body);
        }
    } else {
        if (parts.size() == 1 && get) {
            // A missing owner becomes 0, which ListOwnerFor takes as the caller's own list. An
            // owner that is present but not a number stays empty and is refused below.
            auto owner = request.Query.count("owner") ? ParseId(request.Query.at("owner")) : std::optional<int64_t>(0);
            if (!owner) throw Failure(400, "bad_request", "\"owner\" must be a whole number.");
            return ChatRoom(caller, *owner);
        }
        if (parts.size() == 1 && post) return PostChat(caller, body);
        if (parts.size() == 2 && parts[1] == "settings" && post) return ChatSettings(caller, body);
    }
    throw Failure(404, "not_found", "There is nothing at that address.");
}

DevService::Caller DevService::Authenticate(const Request& request) {
    const std::string& token = request.Token;
    if (!token.empty()) {
        auto find = Db_.Prepare("SELECT user_id FROM tokens WHERE hash = ?");
        // The table holds hashes, so the token is hashed the same way as in IssueToken to find its
        // row.
        find.Bind(1, HashSecret(token));
        if (find.Step()) {
            Caller caller{find.Int(0)};
            // This time drives the online mark in the chat's people list. It is part of the
            // request's transaction, so a request refused later does not move it.
            Db_.Prepare("UPDATE users SET last_seen = ? WHERE id = ?")
                .Bind(1, static_cast<int64_t>(std::time(nullptr)))
                .Bind(2, caller.UserId)
                .Run();
            return caller;
        }
    }
    throw Failure(401, "unauthorized", "This device is no longer signed in.");
}

int64_t DevService::RecentAttempts(const std::string& email, const std::string& kind) {
    // The window slides: each row counts until it is 900 seconds old, so tries come back one by
    // one and not all at once.
    auto count = Db_.Prepare("SELECT COUNT(*) FROM attempts WHERE email = ? AND kind = ? AND at > ?");
    count.Bind(1, email).Bind(2, kind).Bind(3, static_cast<int64_t>(std::time(nullptr) - kGuessWindow));
    count.Step();
    return count.Int(0);
}

void DevService::RecordAttempt(const std::string& email, const std::string& kind) {
    Db_.Prepare("INSERT INTO attempts (email, kind, at) VALUES (?, ?, ?)")
        .Bind(1, email)
        .Bind(2, kind)
        .Bind(3, static_cast<int64_t>(std::time(nullptr)))
        .Run();
}

void DevService::LimitAttempts(const std::string& email, const std::string& kind, int64_t limit) {
    // Checked before the new try is recorded: with a limit of 5, the fifth request finds four rows
    // and passes, and the sixth finds five and is refused.
    if (RecentAttempts(email, kind) >= limit)
        throw Failure(429, "too_many_attempts", "Too many tries for this address. Wait a few minutes and try again.");
}

// Refuses a wrong guess and counts it.
[[noreturn]] void DevService::RefuseGuess(const std::string& email, const std::string& kind, Failure refusal) {
    RecordAttempt(email, kind);
    // Without this, Handle would roll back the row just recorded, along with anything the caller
    // changed before refusing, such as a code's attempt count, and no limit would ever be reached.
    refusal.KeepWrites = true;
    throw refusal;
}

Answer DevService::RequestCode(const json& body) {
    const std::string email = CheckedEmail(body);
    LimitAttempts(email, "code_request", kCodeRequestsPerWindow);
    // Requests for addresses without an account count too, since the account is created only when
    // a code is verified.
    RecordAttempt(email, "code_request");
    const std::string code = RandomSixDigitCode();
    // The address is the primary key, so a new code replaces the old one and its guess count
    // starts at 0. Only the latest code works.
    Db_.Prepare("INSERT OR REPLACE INTO codes (email, hash, expires_at, attempts) VALUES (?, ?, ?, 0)")
        .Bind(1, email)
        .Bind(2, HashSecret(code))
        .Bind(3, static_cast<int64_t>(std::time(nullptr) + kCodeLifetime))
        .Run();
    // One write per line: connections on other threads write lines too.
    Out_ << ("code for " + OneLine(email) + ": " + code + "\n") << std::flush;
    return {200, {{"sent", true}}};
}

Answer DevService::VerifyCode(const json& body) {
    const std::string email = CheckedEmail(body);
    const std::string code = Trimmed(RequiredText(body, "code"));
    // One refusal serves an address without a code, an expired code and a wrong one, so the answer
    // does not tell them apart.
    const Failure wrong(422, "invalid_code", "That code is not right, or it has expired. Ask for a new one.");
    LimitAttempts(email, "code_guess", kFailedGuessesPerWindow);

    auto find = Db_.Prepare("SELECT hash, expires_at, attempts FROM codes WHERE email = ?");
    find.Bind(1, email);
    // RefuseGuess does not return, so the lines below can count on a row being there.
    if (!find.Step()) RefuseGuess(email, "code_guess", wrong);
    const std::string hash = find.Text(0);
    const bool expired = find.Int(1) < std::time(nullptr);
    // Counts the present guess. A stored 4 becomes 5 and is still compared; a stored 5 becomes 6,
    // which deletes the code even if the guess is right.
    const int64_t attempts = find.Int(2) + 1;
    if (expired || attempts > kCodeAttempts) {
        Db_.Prepare("DELETE FROM codes WHERE email = ?").Bind(1, email).Run();
        RefuseGuess(email, "code_guess", wrong);
    }
    if (!SameHash(hash, HashSecret(code))) {
        Db_.Prepare("UPDATE codes SET attempts = ? WHERE email = ?").Bind(1, attempts).Bind(2, email).Run();
        RefuseGuess(email, "code_guess", wrong);
    }
    // A code works once. The deletion shares a transaction with the token below, so if issuing the
    // token fails the code is still there to use.
    Db_.Prepare("DELETE FROM codes WHERE email = ?").Bind(1, email).Run();

    auto user = Db_.Prepare("SELECT id FROM users WHERE email = ?");
    user.Bind(1, email);
    // First sign-in doubles as sign-up: a correct code for an unknown address creates its account.
    int64_t userId = user.Step() ? user.Int(0) : CreateUser(email, true);
    // Matters for accounts that existed unverified, such as the seeded second person; a new one is
    // already marked.
    Db_.Prepare("UPDATE users SET verified = 1 WHERE id = ?").Bind(1, userId).Run();
    return {200, {{"token", IssueToken(userId, body)}, {"user", UserJson(userId)}}};
}

Answer DevService::PasswordSignIn(const json& body) {
    const std::string email = CheckedEmail(body);
    const std::string password = RequiredText(body, "password");
    LimitAttempts(email, "password", kFailedGuessesPerWindow);
    auto user = Db_.Prepare("SELECT id, verified, password_hash FROM users WHERE email = ?");
    user.Bind(1, email);
    // Step has to come first, as there is no row to read when it finds none.
    if (!user.Step() || user.Int(1) == 0)
        throw Failure(422, "verification_required",
                      "This address has not been verified yet. We have emailed you a code.");
    // Only failures are recorded here, so correct sign-ins do not use up the address's tries.
    if (!CheckPassword(user.Text(2), password))
        RefuseGuess(email, "password", Failure(401, "invalid_credentials", "That email and password do not match."));
    const int64_t userId = user.Int(0);
    return {200, {{"token", IssueToken(userId, body)}, {"user", UserJson(userId)}}};
}

Answer DevService::Logout(const Request& request) {
    // Throws 401 for an unknown token, so the deletion below has a row to remove. Other devices of
    // the same user keep their own tokens.
    Authenticate(request);
    Db_.Prepare("DELETE FROM tokens WHERE hash = ?").Bind(1, HashSecret(request.Token)).Run();
    return {};
}

std::string DevService::IssueToken(int64_t userId, const json& body) {
    // The plain token exists only in the answer. The database gets its hash, so a lost token
    // cannot be read back and the device must sign in again.
    const std::string token = RandomToken();
    Db_.Prepare("INSERT INTO tokens (hash, user_id, device, platform, created_at) VALUES (?, ?, ?, ?, ?)")
        .Bind(1, HashSecret(token))
        .Bind(2, userId)
        .Bind(3, TextMember(body, "device_name").value_or(""))
        .Bind(4, TextMember(body, "platform").value_or(""))
        .Bind(5, static_cast<int64_t>(std::time(nullptr)))
        .Run();
    return token;
}

int64_t DevService::CreateUser(const std::string& email, bool verified) {
    // No password is set, so the column's empty default makes password sign-in fail for the
    // account. The address is UNIQUE, and a second insert for it would fail, which is why
    // VerifyCode looks it up first.
    Db_.Prepare("INSERT INTO users (email, name, list_name, plan, verified) VALUES (?, ?, '', 'free', ?)")
        .Bind(1, email)
        .Bind(2, NameFromEmail(email))
        .Bind(3, int64_t{verified})
        .Run();
    return Db_.LastInsertId();
}

json DevService::UserJson(int64_t userId) {
    auto user = Db_.Prepare("SELECT id, email, name, list_name, plan, verified, password_hash FROM users WHERE id = ?");
    user.Bind(1, userId);
    if (!user.Step()) throw Failure(404, "not_found", "No such person.");
    // The stored hash is reduced to has_password. The time zone, app_confirmations and schedule
    // are fixed values with no column behind them.
    return {{"id", user.Int(0)},
            {"email", user.Text(1)},
            {"name", user.Text(2)},
            {"list_name", user.Text(3)},
            {"plan", user.Text(4)},
            {"timezone", "UTC"},
            {"email_verified", user.Int(5) != 0},
            {"has_password", !user.Text(6).empty()},
            {"app_confirmations", true},
            {"schedule", "daily"}};
}

void DevService::CreateSchema() {
    // IF NOT EXISTS lets this run at every start, but it also means that a column added here does
    // not reach a table already in a database file. The attempts index follows RecentAttempts: two
    // columns matched exactly, then a range on the time.
    Db_.Exec(R"SQL(
        PRAGMA foreign_keys = ON;
        CREATE TABLE IF NOT EXISTS users (
            id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '',
            list_name TEXT NOT NULL DEFAULT '', plan TEXT NOT NULL DEFAULT 'free',
            verified INTEGER NOT NULL DEFAULT 0, password_hash TEXT NOT NULL DEFAULT '',
            next_ref INTEGER NOT NULL DEFAULT 1, chat_open INTEGER NOT NULL DEFAULT 1,
            last_seen INTEGER);
        CREATE TABLE IF NOT EXISTS tokens (
            hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
            device TEXT, platform TEXT, created_at INTEGER);
        CREATE TABLE IF NOT EXISTS codes (
            email TEXT PRIMARY KEY, hash TEXT NOT NULL, expires_at INTEGER NOT NULL,
            attempts INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS tasks (
            id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), ref INTEGER NOT NULL,
            title TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'open',
            urgent INTEGER NOT NULL DEFAULT 0, long_term INTEGER NOT NULL DEFAULT 0,
            code TEXT NOT NULL DEFAULT '', due_at INTEGER, in_calendar INTEGER NOT NULL DEFAULT 0,
            calendar_stale INTEGER NOT NULL DEFAULT 0, snoozed_until INTEGER, created_at INTEGER,
            completed_at INTEGER, progress_count INTEGER NOT NULL DEFAULT 0,
            progress_note TEXT NOT NULL DEFAULT '', progress_blocks INTEGER NOT NULL DEFAULT 0,
            progress_blocks_total INTEGER NOT NULL DEFAULT 0, progress_at INTEGER);
        CREATE TABLE IF NOT EXISTS members (
            owner_id INTEGER NOT NULL REFERENCES users(id), user_id INTEGER NOT NULL REFERENCES users(id),
            PRIMARY KEY (owner_id, user_id));
        CREATE TABLE IF NOT EXISTS attempts (email TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS attempts_by_email ON attempts (email, kind, at);
        CREATE TABLE IF NOT EXISTS messages (
            id INTEGER PRIMARY KEY, owner_id INTEGER NOT NULL REFERENCES users(id),
            author_id INTEGER NOT NULL REFERENCES users(id), body TEXT NOT NULL, created_at INTEGER);
    )SQL");
}

void DevService::SeedDemo() {
    auto count = Db_.Prepare("SELECT COUNT(*) FROM users");
    count.Step();
    // One user is enough to skip seeding, so a database kept on disk keeps its changes across
    // restarts.
    if (count.Int(0) > 0) return;

    const std::time_t now = std::time(nullptr);
    Db_.Exec(
        "INSERT INTO users (email, name, plan, verified, last_seen) "
        "VALUES ('sam@example.com', 'Sam Rivera', 'free', 0, NULL)");
    const int64_t sam = Db_.LastInsertId();
    const int64_t demo = CreateUser("demo@example.com", true);
    // The demo list's chat room has a second person; other lists start private.
    Db_.Prepare("INSERT INTO members (owner_id, user_id) VALUES (?, ?)").Bind(1, demo).Bind(2, sam).Run();
    // Replaces the name and plan that CreateUser filled in, and sets the password that
    // ServiceSettings supplies.
    Db_.Prepare(
           "UPDATE users SET name = 'Dana Demo', list_name = 'Home', plan = 'pro', password_hash = ? "
           "WHERE id = ?")
        .Bind(1, HashPassword(Settings_.DemoPassword))
        .Bind(2, demo)
        .Run();

    auto at = [&](const char* phrase) { return ParseDue(phrase, now); };
    InsertTask(demo, "Renew the car insurance", at("tomorrow 9am"));
    // 26 hours back, so the list starts with an overdue task.
    const int64_t report = InsertTask(demo, "Send the quarterly report", now - 26 * 3600);
    const int64_t cello = InsertTask(demo, "Learn to play the cello", std::nullopt);
    const int64_t dentist = InsertTask(demo, "Dentist check-up", ParseDue("10:30", now + 3 * 86400));
    const int64_t fence = InsertTask(demo, "Paint the garden fence", std::nullopt);
    Db_.Prepare("UPDATE tasks SET urgent = 1, code = 'WK-7' WHERE id = ?").Bind(1, report).Run();
    Db_.Prepare("UPDATE tasks SET long_term = 1 WHERE id = ?").Bind(1, cello).Run();
    Db_.Prepare("UPDATE tasks SET in_calendar = 1 WHERE id = ?").Bind(1, dentist).Run();
    Db_.Prepare(
           "UPDATE tasks SET notes = 'Buy more white paint first', progress_count = 3, "
           "progress_note = 'first coat done', progress_blocks = 5, progress_blocks_total = 14, "
           "progress_at = ? WHERE id = ?")
        .Bind(1, static_cast<int64_t>(now - 86400))
        .Bind(2, fence)
        .Run();
    // InsertTask runs while the arguments are being bound, so the row exists by the time Run marks
    // it done.
    for (const char* title : {"Book the flights", "Return the library books", "Call the plumber"}) {
        Db_.Prepare("UPDATE tasks SET status = 'done', completed_at = ? WHERE id = ?")
            .Bind(1, static_cast<int64_t>(now - 7200))
            .Bind(2, InsertTask(demo, title, std::nullopt))
            .Run();
    }
    Db_.Prepare("INSERT INTO messages (owner_id, author_id, body, created_at) VALUES (?, ?, ?, ?)")
        .Bind(1, demo)
        .Bind(2, sam)
        .Bind(3, std::string("I picked up the paint for the fence."))
        .Bind(4, static_cast<int64_t>(now - 3600))
        .Run();
}

}  // namespace tovik::dev
