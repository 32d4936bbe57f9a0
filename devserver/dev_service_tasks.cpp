/*
 * Serves the items of DevService: lists them, adds them, changes them in SQLite and writes them as
 * JSON. Both lists go through UserTasksText and TaskRowsText, and answers about one item through
 * TaskJson; the paths meet in AppendTask, so an item has the same members everywhere. An action on
 * one item enters at TaskAction, which checks the owner and then calls a handler that works by id
 * alone. Handlers check their input before writing, throw Failure to refuse, and mostly end in
 * TaskAnswer, which reads the row again. Columns are read by position, which ties the SELECT list
 * to an enum.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "dev_due.h"
#include "dev_request_readers.h"
#include "dev_service.h"

namespace tovik::dev {

using nlohmann::json;

namespace {

// The title and notes limits are compared with std::string::size(), so they count bytes: a letter
// that takes two bytes in UTF-8 counts twice.
constexpr size_t kMaxTitle = 500;
constexpr size_t kMaxNotes = 5000;
constexpr int64_t kMaxBlocks = 5;
constexpr int64_t kDefaultDoneLimit = 50;
constexpr int64_t kMaxDoneLimit = 500;

// AppendTask reads these by position, so a column added, removed or moved here needs the same
// change in TaskColumn. For example, title is third in the list and kTitle is 2, since result
// columns count from 0.
const char* kTaskColumns =
    "id, ref, title, notes, status, urgent, long_term, code, due_at, in_calendar, calendar_stale, "
    "snoozed_until, completed_at, progress_count, progress_note, progress_blocks, progress_blocks_total, "
    "progress_at";

// The places of kTaskColumns in a result row.
enum TaskColumn {
    kId,
    kRef,
    kTitle,
    kNotes,
    kStatus,
    kUrgent,
    kLongTerm,
    kCode,
    kDueAt,
    kInCalendar,
    kCalendarStale,
    kSnoozedUntil,
    kCompletedAt,
    kProgressCount,
    kProgressNote,
    kProgressBlocks,
    kProgressBlocksTotal,
    kProgressAt,
};

// Counts full spans of 86400 seconds, not calendar dates: 23 hours gives 0 and "updated today", 30
// hours gives 1 and "updated yesterday", 50 hours gives "updated 2 days ago". A moment later than
// `now` gives a negative count and also reads as today.
std::string ProgressLabel(std::time_t at, std::time_t now) {
    const auto days = static_cast<long>(std::floor(std::difftime(now, at) / 86400.0));
    if (days <= 0) return "updated today";
    if (days == 1) return "updated yesterday";
    return "updated " + std::to_string(days) + " days ago";
}

// Trims before measuring, so surrounding blanks neither count towards the limit nor pass as a
// title. Callers must store the returned text, not the raw one.
std::string CheckedTitle(const std::string& raw) {
    std::string title = Trimmed(raw);
    if (title.empty()) throw Failure(422, "invalid_title", "An item needs a few words.");
    if (title.size() > kMaxTitle) throw Failure(422, "invalid_title", "That is too long for one item.");
    return title;
}

std::time_t CheckedDue(const std::string& phrase, std::time_t now) {
    auto due = ParseDue(phrase, now);
    if (!due) throw Failure(422, "invalid_due", "Could not read \"" + phrase + "\" as a date or time.");
    return *due;
}

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// InsertTask applies this to the title it stores, after AddTask has taken any due words off the
// end.
bool IsUrgentTitle(const std::string& title) {
    return !title.empty() && title.back() == '!';
}

// The replace handler puts U+FFFD where bytes are not valid UTF-8; with the default handler dump()
// would throw on such text.
std::string JsonText(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An object's members written as JSON text, in the order given (the JSON
// library's own order, by name, so answers read the same either way).
class ObjectWriter {
public:
    // The braces follow the writer's lifetime: the text is complete JSON only once the writer is
    // destroyed. It neither sorts nor checks names, so callers must add members in name order and
    // use each name once.
    explicit ObjectWriter(std::string& out) : Out_(out) { Out_ += '{'; }
    ~ObjectWriter() { Out_ += '}'; }

    void Int(const char* name, int64_t value) { Name(name) += std::to_string(value); }
    void Bool(const char* name, bool value) { Name(name) += value ? "true" : "false"; }
    void Text(const char* name, const std::string& value) {
        Name(name);
        // Printable ASCII without a quote or backslash needs no escaping and is copied as it is,
        // which spares the JSON library for most plain titles and codes. An empty value counts as
        // plain and becomes "".
        const bool plain = std::all_of(value.begin(), value.end(),
                                       [](unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; });
        if (plain) {
            Out_ += '"';
            Out_ += value;
            Out_ += '"';
        } else {
            Out_ += JsonText(value);  // escapes, and replaces what is not UTF-8
        }
    }
    // `text` must already be valid JSON, since it goes in unescaped.
    void Raw(const char* name, const std::string& text) { Name(name) += text; }

private:
    std::string& Name(const char* name) {
        // A '{' at the end means no member has been written yet. Finished values end in a digit,
        // letter, quote or closing bracket, so a brace inside a text value cannot be mistaken for
        // it.
        if (Out_.back() != '{') Out_ += ',';
        Out_ += '"';
        Out_ += name;
        Out_ += "\":";
        return Out_;
    }

    std::string& Out_;
};

// An item as the client reads it, from a row of kTaskColumns, written
// straight as text: a list of a thousand items is no document first.
void AppendTask(std::string& out, const Statement& row, std::time_t now) {
    // These columns can be NULL, which must stay apart from 0, a valid moment. The client gets an
    // empty string for a missing time, not null.
    const auto due = row.OptionalInt(kDueAt);
    const auto snoozedUntil = row.OptionalInt(kSnoozedUntil);
    const auto completedAt = row.OptionalInt(kCompletedAt);
    const auto progressAt = row.OptionalInt(kProgressAt);
    const std::string status = row.Text(kStatus);
    const bool open = status == "open";
    ObjectWriter item(out);
    item.Bool("calendar_stale", row.Int(kCalendarStale) != 0);
    item.Text("code", row.Text(kCode));
    item.Text("completed_at", completedAt ? IsoLocal(*completedAt) : "");
    item.Text("due_at", due ? IsoLocal(*due) : "");
    item.Text("due_label", due ? DueLabel(*due, now) : "");
    item.Int("id", row.Int(kId));
    item.Bool("ignored", false);
    item.Bool("in_calendar", row.Int(kInCalendar) != 0);
    item.Bool("long_term", row.Int(kLongTerm) != 0);
    item.Text("notes", row.Text(kNotes));
    // Only open items can be overdue, and one due exactly at `now` is not yet.
    item.Bool("overdue", open && due && *due < now);
    item.Int("progress_blocks", row.Int(kProgressBlocks));
    item.Int("progress_blocks_total", row.Int(kProgressBlocksTotal));
    item.Int("progress_count", row.Int(kProgressCount));
    item.Text("progress_label", progressAt ? ProgressLabel(*progressAt, now) : "");
    item.Text("progress_note", row.Text(kProgressNote));
    item.Int("ref", row.Int(kRef));
    // The strict comparison complements the `<=` in OpenTasks: an item whose snooze ends at this
    // very second is listed and no longer marked snoozed.
    item.Bool("snoozed", snoozedUntil && *snoozedUntil > now);
    item.Text("status", status);
    item.Text("title", row.Text(kTitle));
    item.Bool("urgent", row.Int(kUrgent) != 0);
}

// Every item of a query over kTaskColumns, in its order, as a JSON array;
// `count` receives how many.
std::string TaskRowsText(Statement& rows, int64_t& count) {
    // One clock reading serves all rows, so labels and flags within a list agree with each other.
    const std::time_t now = std::time(nullptr);
    std::string text = "[";
    count = 0;
    while (rows.Step()) {
        if (count++ > 0) text += ',';
        AppendTask(text, rows, now);
    }
    return text + "]";
}

// The items of the user's tasks chosen by `where` (after "WHERE user_id = ?
// AND", with one more parameter, `second`), as TaskRowsText gives them.
std::string UserTasksText(Database& db, const std::string& where, int64_t userId, int64_t second, int64_t& count) {
    // `where` becomes part of the SQL, so it must be fixed text with exactly one placeholder;
    // values go in by Bind. The second parameter is a time for OpenTasks and a row limit for
    // DoneTasks.
    auto rows = db.Prepare(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE user_id = ? AND " + where);
    rows.Bind(1, userId).Bind(2, second);
    return TaskRowsText(rows, count);
}

}  // namespace

// Does not check the owner: callers pass an id that OwnedTask accepted or that InsertTask just
// returned. Parsing AppendTask's text back costs a little, but keeps a single item identical to
// one in a list.
json DevService::TaskJson(int64_t taskId) {
    auto row = Db_.Prepare(std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE id = ?");
    row.Bind(1, taskId);
    if (!row.Step()) throw Failure(404, "not_found", "That item is not on your list.");
    std::string text;
    AppendTask(text, row, std::time(nullptr));
    return json::parse(text);
}

int64_t DevService::InsertTask(int64_t userId, const std::string& title, std::optional<std::time_t> due) {
    // Takes the user's next number and advances it in one statement. With next_ref at 7, the row
    // is left at 8 and 7 is returned for this item.
    auto ref = Db_.Prepare("UPDATE users SET next_ref = next_ref + 1 WHERE id = ? RETURNING next_ref - 1");
    ref.Bind(1, userId);
    if (!ref.Step()) throw Failure(404, "not_found", "No such person.");
    const int64_t number = ref.Int(0);
    // Steps past the returned row so that the update is finished before the insert starts.
    ref.Run();
    Db_.Prepare("INSERT INTO tasks (user_id, ref, title, urgent, due_at, created_at) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, userId)
        .Bind(2, number)
        .Bind(3, title)
        .Bind(4, int64_t{IsUrgentTitle(title)})
        .Bind(5, due ? std::optional<int64_t>(*due) : std::nullopt)
        .Bind(6, static_cast<int64_t>(std::time(nullptr)))
        .Run();
    // Must directly follow the insert, because another insert on this connection would change the
    // id it reports.
    return Db_.LastInsertId();
}

int64_t DevService::OwnedTask(const Caller& caller, int64_t id) {
    auto row = Db_.Prepare("SELECT id FROM tasks WHERE id = ? AND user_id = ?");
    row.Bind(1, id).Bind(2, caller.UserId);
    // An item of another user gets the same 404 as one that does not exist, so the answer does not
    // reveal which ids are in use.
    if (!row.Step()) throw Failure(404, "not_found", "That item is not on your list.");
    return id;
}

Answer DevService::OpenTasks(const Caller& caller) {
    int64_t count = 0;
    // `due_at IS NULL` is 0 for dated items and 1 for the others, so items without a due time come
    // last; id settles ties. Snoozed items are left out of the list and therefore of open_count
    // too.
    const std::string tasks = UserTasksText(
        Db_, "status = 'open' AND (snoozed_until IS NULL OR snoozed_until <= ?) ORDER BY due_at IS NULL, due_at, id",
        caller.UserId, static_cast<int64_t>(std::time(nullptr)), count);
    Answer answer;
    {
        // The inner block destroys the writer, and so adds the closing brace, before the answer is
        // returned.
        ObjectWriter body(answer.Text);
        body.Int("open_count", count);
        body.Raw("tasks", tasks);
        body.Raw("user", JsonText(UserJson(caller.UserId)));
    }
    return answer;
}

Answer DevService::DoneTasks(const Caller& caller, const Request& request) {
    int64_t limit = kDefaultDoneLimit;
    if (request.Query.count("limit")) {
        try {
            // stoll throws both when there is no number to read and when it does not fit; either
            // becomes a 400.
            limit = std::stoll(request.Query.at("limit"));
        } catch (const std::exception&) {
            throw Failure(400, "bad_request", "\"limit\" must be a whole number.");
        }
    }
    // Out-of-range limits are adjusted, not refused: 0 becomes 1 and 9999 becomes 500. The lower
    // bound matters, since SQLite takes a negative LIMIT as no limit. The answer reports the
    // adjusted value.
    limit = std::clamp<int64_t>(limit, 1, kMaxDoneLimit);
    auto total = Db_.Prepare("SELECT COUNT(*) FROM tasks WHERE user_id = ? AND status = 'done'");
    // COUNT(*) yields a row even when nothing matches, so the result of Step needs no check. The
    // total covers all done items, however few the limit lets through.
    total.Bind(1, caller.UserId).Step();
    const int64_t totalCount = total.Int(0);
    int64_t count = 0;
    const std::string tasks =
        UserTasksText(Db_, "status = 'done' ORDER BY completed_at DESC, id DESC LIMIT ?", caller.UserId, limit, count);
    Answer answer;
    {
        ObjectWriter body(answer.Text);
        body.Int("limit", limit);
        body.Raw("tasks", tasks);
        body.Int("total", totalCount);
    }
    return answer;
}

Answer DevService::AddTask(const Caller& caller, const json& body) {
    std::string title = CheckedTitle(RequiredText(body, "title"));
    const std::time_t now = std::time(nullptr);
    std::optional<std::time_t> due;
    // A due phrase in the body wins, and the title is then kept whole. With a missing or blank
    // one, TakeDueFromTitle may shorten `title` in place, so this must come before InsertTask.
    if (auto phrase = TextMember(body, "due"); phrase && !Trimmed(*phrase).empty())
        due = CheckedDue(*phrase, now);
    else
        due = TakeDueFromTitle(title, now);
    return {201, {{"task", TaskJson(InsertTask(caller.UserId, title, due))}}};
}

// The actions on one item, by the last part of their address.
Answer DevService::TaskAction(const Caller& caller, int64_t id, const std::string& action, const json& body) {
    using Handler = Answer (DevService::*)(int64_t, const json&);
    static const std::map<std::string, Handler> kActions = {
        {"complete", &DevService::CompleteTask}, {"reopen", &DevService::ReopenTask},
        {"snooze", &DevService::SnoozeTask},     {"progress", &DevService::AddEffort},
        {"update", &DevService::UpdateTask},     {"delete", &DevService::DeleteTask},
        {"copy", &DevService::CopyTask},
    };
    const auto handler = kActions.find(action);
    if (handler == kActions.end()) throw Failure(404, "not_found", "There is nothing at that address.");
    // The handlers update by id alone, so this is the check that keeps one user from changing
    // another's items. It must stay ahead of the call.
    OwnedTask(caller, id);
    return (this->*handler->second)(id, body);
}

Answer DevService::TaskAnswer(int64_t id) {
    return {200, {{"task", TaskJson(id)}}};
}

Answer DevService::CompleteTask(int64_t id, const json&) {
    // Completing an item that is already done moves completed_at to now, and so moves it to the
    // front of the done list.
    Db_.Prepare("UPDATE tasks SET status = 'done', completed_at = ? WHERE id = ?").Bind(1, Now()).Bind(2, id).Run();
    return TaskAnswer(id);
}

Answer DevService::ReopenTask(int64_t id, const json&) {
    // Clearing the snooze as well makes the item show in OpenTasks at once, even if it was snoozed
    // before it was completed.
    Db_.Prepare("UPDATE tasks SET status = 'open', completed_at = NULL, snoozed_until = NULL WHERE id = ?")
        .Bind(1, id)
        .Run();
    return TaskAnswer(id);
}

Answer DevService::SnoozeTask(int64_t id, const json& body) {
    const std::string duration = Trimmed(RequiredText(body, "duration"));
    int64_t amount = 0;
    char unit = 0;
    if (std::sscanf(duration.c_str(), "%ld%c", &amount, &unit) != 2 || amount < 1 || amount > 365 ||
        (unit != 'd' && unit != 'h') || duration.size() > 4)
        throw Failure(422, "invalid_duration", "Snooze for a number of days, like 1d.");
    // The snooze counts from now, not from the due time: 2d adds 172800 seconds and 12h adds
    // 43200. A new snooze replaces the earlier one.
    Db_.Prepare("UPDATE tasks SET snoozed_until = ? WHERE id = ?")
        .Bind(1, Now() + amount * (unit == 'd' ? 86400 : 3600))
        .Bind(2, id)
        .Run();
    return TaskAnswer(id);
}

Answer DevService::AddEffort(int64_t id, const json& body) {
    const std::string note = TextMember(body, "note").value_or("");
    const int64_t blocks = IntMember(body, "blocks").value_or(0);
    if (blocks < 0 || blocks > kMaxBlocks) throw Failure(422, "invalid_blocks", "Effort runs from 0 to 5 blocks.");
    if (note.size() > kMaxNotes) throw Failure(422, "invalid_note", "That note is too long.");
    // The note and blocks hold the latest entry, while the count and total accumulate: efforts of
    // 2 and then 3 blocks leave blocks at 3, the total 5 higher and the count 2 higher. An entry
    // without a note clears the previous note.
    Db_.Prepare(
           "UPDATE tasks SET progress_count = progress_count + 1, progress_note = ?, progress_blocks = ?, "
           "progress_blocks_total = progress_blocks_total + ?, progress_at = ? WHERE id = ?")
        .Bind(1, Trimmed(note))
        .Bind(2, blocks)
        .Bind(3, blocks)
        .Bind(4, Now())
        .Bind(5, id)
        .Run();
    return TaskAnswer(id);
}

// Every field is checked before any is written.
Answer DevService::UpdateTask(int64_t id, const json& body) {
    std::optional<std::string> title = TextMember(body, "title");
    // A blank title counts as not sent, so it leaves the old one in place. Blank notes differ:
    // they are written and clear what was there.
    if (title && Trimmed(*title).empty()) title.reset();
    if (title) title = CheckedTitle(*title);
    const std::optional<std::string> notes = TextMember(body, "notes");
    if (notes && notes->size() > kMaxNotes) throw Failure(422, "invalid_note", "That note is too long.");
    const std::optional<std::string> due = TextMember(body, "due");
    std::optional<int64_t> dueAt;
    if (due && !Trimmed(*due).empty()) dueAt = CheckedDue(*due, Now());

    if (title) Db_.Prepare("UPDATE tasks SET title = ? WHERE id = ?").Bind(1, *title).Bind(2, id).Run();
    if (notes) Db_.Prepare("UPDATE tasks SET notes = ? WHERE id = ?").Bind(1, *notes).Bind(2, id).Run();
    // Tests `due`, not `dueAt`: a missing member leaves the due time alone, while a blank one
    // binds NULL and removes it. Copying in_calendar into calendar_stale marks only items that are
    // in the calendar.
    if (due)
        // A due time set again ends a snooze: the item is due at that time.
        Db_.Prepare("UPDATE tasks SET due_at = ?, snoozed_until = NULL, calendar_stale = in_calendar WHERE id = ?")
            .Bind(1, dueAt)
            .Bind(2, id)
            .Run();
    return TaskAnswer(id);
}

Answer DevService::DeleteTask(int64_t id, const json&) {
    Db_.Prepare("DELETE FROM tasks WHERE id = ?").Bind(1, id).Run();
    // The row is gone, so TaskAnswer would throw its 404 here; the default Answer is status 200
    // with an empty object.
    return {};
}

Answer DevService::CopyTask(int64_t id, const json& body) {
    const std::string email = CheckedAddress(RequiredText(body, "email"));
    const std::string message = TextMember(body, "message").value_or("");
    const json task = TaskJson(id);
    // OneLine is applied to each part so that a line break in a title or message cannot start
    // another line of output. The flush makes the line visible to a reader at once.
    Out_ << ("email to " + OneLine(email) + ": " + OneLine(task["title"].get<std::string>()) +
             (message.empty() ? "" : " -- " + OneLine(message)) + "\n")
         << std::flush;
    return {};
}

}  // namespace tovik::dev
