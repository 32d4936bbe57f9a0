/*
 * Maps each task operation to a path and a payload, and reads the answer back into items. Lists go
 * through GetList, which fills the caller's count and user on the way; changes go through Post,
 * and those that return an item take it from the answer's "task" member. Optional fields are left
 * out of the payload rather than sent empty, except where an empty value has a meaning of its own.
 */
#include "tovik_api.h"

#include "tovik_answer_reader.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// TaskPath(7, "snooze") gives "tasks/7/snooze".
std::string TaskPath(int32_t id, const char* action) {
    return "tasks/" + std::to_string(id) + "/" + action;
}

TTodoItem ItemOf(const json& answer) {
    return ItemFromJson(JObject(&answer, "task"));
}

}  // namespace

TTodoItems TTovikApi::Tasks(const std::string& token, TApiUser& user, int32_t& openCount) const {
    return GetList("tasks", token, "open_count", &user, openCount);
}

// `shown` must not be null, as it is dereferenced before the call; pass an empty list when nothing
// is on screen.
std::shared_ptr<const TTodoItems> TTovikApi::Tasks(const std::string& token, TApiUser& user, int32_t& openCount,
                                                   const std::shared_ptr<const TTodoItems>& shown) const {
    TShownItems against{*shown};
    TTodoItems items = GetList("tasks", token, "open_count", &user, openCount, &against);
    // When Same is set, `items` was left empty, so the shown list has to be returned. The caller
    // can then compare pointers to see that nothing changed.
    return against.Same ? shown : std::make_shared<const TTodoItems>(std::move(items));
}

TTodoItems TTovikApi::DoneTasks(const std::string& token, int32_t& total, int32_t limit) const {
    // A null user skips that member, as this call has nowhere to put it.
    return GetList("tasks/done?limit=" + std::to_string(limit), token, "total", nullptr, total);
}

TTodoItem TTovikApi::AddTask(const std::string& token, const std::string& title, const std::string& due) const {
    ordered_json payload = ordered_json::object();
    payload["title"] = title;
    if (!due.empty()) payload["due"] = due;
    return ItemOf(Post("tasks", token, payload));
}

TTodoItem TTovikApi::AddProgress(const std::string& token, int32_t id, const std::string& note, int32_t blocks) const {
    ordered_json payload = ordered_json::object();
    payload["note"] = note;
    // Zero or fewer blocks are left out, so the note goes alone.
    if (blocks > 0) payload["blocks"] = blocks;
    return ItemOf(Post("tasks/" + std::to_string(id) + "/progress", token, payload));
}

TTodoItem TTovikApi::CompleteTask(const std::string& token, int32_t id) const {
    return ItemOf(Post(TaskPath(id, "complete"), token));
}

TTodoItem TTovikApi::ReopenTask(const std::string& token, int32_t id) const {
    return ItemOf(Post(TaskPath(id, "reopen"), token));
}

TTodoItem TTovikApi::SnoozeTask(const std::string& token, int32_t id, const std::string& duration) const {
    ordered_json payload = ordered_json::object();
    payload["duration"] = duration;
    return ItemOf(Post(TaskPath(id, "snooze"), token, payload));
}

TTodoItem TTovikApi::UpdateTask(const std::string& token, int32_t id, const std::string& title,
                                const std::string& notes, const std::string& due, bool clearDue) const {
    ordered_json payload = ordered_json::object();
    if (!title.empty()) payload["title"] = title;
    // Empty notes are sent and only the one-NUL marker holds them back, unlike the title, where
    // empty means no change.
    if (notes != NotesUnchanged) payload["notes"] = notes;
    // A given due wins over clearDue. With title, notes and due empty and clearDue set, the
    // payload is {"notes":"","due":""}.
    if (!due.empty())
        payload["due"] = due;
    else if (clearDue)
        payload["due"] = "";
    return ItemOf(Post(TaskPath(id, "update"), token, payload));
}

void TTovikApi::DeleteTask(const std::string& token, int32_t id) const {
    // Returning without an exception is the only sign of success, here and in CopyTask.
    Post(TaskPath(id, "delete"), token);
}

void TTovikApi::CopyTask(const std::string& token, int32_t id, const std::string& email,
                         const std::string& message) const {
    ordered_json payload = ordered_json::object();
    payload["email"] = email;
    payload["message"] = message;
    Post(TaskPath(id, "copy"), token, payload);
}

}  // namespace tovik
