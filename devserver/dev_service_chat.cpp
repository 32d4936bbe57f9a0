/*
 * Runs the chat room that belongs to each user's list, where the list's owner is the host. Reading
 * and posting first settle which room is meant and whether the caller may enter it, and a post
 * answers with the refreshed room. The open switch lives in the host's users row and stops members
 * from posting, not from reading.
 */
#include "dev_due.h"
#include "dev_request_readers.h"
#include "dev_service.h"

namespace tovik::dev {

using nlohmann::json;

namespace {

// Counted in bytes after trimming, so accented letters use more than one.
constexpr size_t kMaxMessage = 2000;
constexpr int64_t kShownMessages = 50;
constexpr std::time_t kOnlineWindow = 120;

// "Sam Rivera" gives "SR". A word that starts with a non-ASCII letter adds nothing, because its
// first byte is skipped and the bytes after it no longer count as a word start.
std::string Initials(const std::string& name) {
    std::string initials;
    bool atWordStart = true;
    for (unsigned char c : name) {
        if (c == ' ') {
            atWordStart = true;
            continue;
        }
        if (atWordStart && c < 0x80 && initials.size() < 2) initials += static_cast<char>(std::toupper(c));
        atWordStart = false;
    }
    return initials;
}

}  // namespace

int64_t DevService::ListOwnerFor(const Caller& caller, int64_t owner) {
    // Zero, a negative number or the caller's own id all mean the caller's own room. This needs no
    // members row, as hosts are not listed there.
    if (owner <= 0 || owner == caller.UserId) return caller.UserId;
    auto member = Db_.Prepare("SELECT 1 FROM members WHERE owner_id = ? AND user_id = ?");
    member.Bind(1, owner).Bind(2, caller.UserId);
    if (!member.Step()) throw Failure(403, "not_member", "You are not in that list's chat.");
    return owner;
}

Answer DevService::ChatRoom(const Caller& caller, int64_t requestedOwner) {
    const int64_t owner = ListOwnerFor(caller, requestedOwner);
    const bool isHost = owner == caller.UserId;
    const std::time_t now = std::time(nullptr);

    auto list = Db_.Prepare("SELECT list_name, name, chat_open FROM users WHERE id = ?");
    list.Bind(1, owner).Step();
    // A list without a name of its own is shown under its owner's, such as "Sam Rivera's list".
    const std::string listName = list.Text(0).empty() ? list.Text(1) + "'s list" : list.Text(0);
    const bool open = list.Int(2) != 0;

    json messages = json::array();
    // The inner query takes the newest 50 messages, and the outer one puts them back in order,
    // oldest first.
    auto rows = Db_.Prepare(
        "SELECT * FROM (SELECT m.id, m.body, u.name, m.author_id, m.created_at FROM messages m "
        "JOIN users u ON u.id = m.author_id WHERE m.owner_id = ? ORDER BY m.id DESC LIMIT ?) ORDER BY id");
    rows.Bind(1, owner).Bind(2, kShownMessages);
    while (rows.Step()) {
        messages.push_back({{"id", rows.Int(0)},
                            {"body", rows.Text(1)},
                            {"author", rows.Text(2)},
                            {"mine", rows.Int(3) == caller.UserId},
                            {"created_at", IsoLocal(rows.Int(4))}});
    }

    json people = json::array();
    // The first half supplies the host, who has no members row, and the second the members, so the
    // owner is bound twice.
    auto folk = Db_.Prepare(
        "SELECT id, name, last_seen FROM users WHERE id = ? "
        "UNION ALL SELECT u.id, u.name, u.last_seen FROM members m JOIN users u ON u.id = m.user_id "
        "WHERE m.owner_id = ?");
    folk.Bind(1, owner).Bind(2, owner);
    while (folk.Step()) {
        // Someone who has not made a signed-in request has no time here and shows as offline with
        // an empty last_seen_at. Otherwise up to 120 seconds ago counts as online.
        const auto seen = folk.OptionalInt(2);
        people.push_back({{"id", folk.Int(0)},
                          {"name", folk.Text(1)},
                          {"initials", Initials(folk.Text(1))},
                          {"is_host", folk.Int(0) == owner},
                          {"is_you", folk.Int(0) == caller.UserId},
                          {"online", seen && now - *seen <= kOnlineWindow},
                          {"last_seen_at", seen ? IsoLocal(*seen) : ""}});
    }
    return {200,
            {{"owner_id", owner},
             {"room", listName},
             {"exists", true},
             {"open", open},
             {"can_post", isHost || open},
             {"is_host", isHost},
             {"messages", std::move(messages)},
             {"people", std::move(people)}}};
}

Answer DevService::PostChat(const Caller& caller, const json& body) {
    const std::string text = Trimmed(RequiredText(body, "body"));
    // Membership is settled before the text is judged, so an outsider gets 403 even for an empty
    // message.
    const int64_t owner = ListOwnerFor(caller, IntMember(body, "owner").value_or(0));
    if (text.empty()) throw Failure(422, "empty_message", "Write something first.");
    if (text.size() > kMaxMessage) throw Failure(422, "message_too_long", "That message is too long.");
    auto list = Db_.Prepare("SELECT chat_open FROM users WHERE id = ?");
    list.Bind(1, owner).Step();
    // The host can still post while the chat is off, matching can_post in ChatRoom.
    if (owner != caller.UserId && list.Int(0) == 0)
        throw Failure(403, "chat_closed", "The host has turned this chat off.");
    Db_.Prepare("INSERT INTO messages (owner_id, author_id, body, created_at) VALUES (?, ?, ?, ?)")
        .Bind(1, owner)
        .Bind(2, caller.UserId)
        .Bind(3, text)
        .Bind(4, static_cast<int64_t>(std::time(nullptr)))
        .Run();
    return ChatRoom(caller, owner);
}

Answer DevService::ChatSettings(const Caller& caller, const json& body) {
    const auto enabled = BoolMember(body, "enabled");
    // Absent differs from false here: false closes the chat, while a missing value is refused.
    if (!enabled) throw Failure(400, "bad_request", "\"enabled\" is missing.");
    const int64_t owner = IntMember(body, "owner").value_or(0);
    if (owner > 0 && owner != caller.UserId)
        throw Failure(403, "not_host", "Only the host can turn the chat on or off.");
    // Writes to the caller's own row, whatever owner was sent; the check above has already refused
    // another list's id.
    Db_.Prepare("UPDATE users SET chat_open = ? WHERE id = ?").Bind(1, int64_t{*enabled}).Bind(2, caller.UserId).Run();
    return {};
}

}  // namespace tovik::dev
