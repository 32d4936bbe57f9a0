#include "tovik_list_cache.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sodium.h>

#include "private_file.h"
#include "tovik_json.h"

namespace tovik {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kSealedMagic = "TVK1";
constexpr size_t kMaxCacheBytes = size_t{32} << 20;

ordered_json ItemToJson(const TTodoItem& item) {
    ordered_json o = ordered_json::object();
    o["id"] = item.Id;
    o["ref"] = item.Ref;
    o["title"] = item.Title;
    o["notes"] = item.Notes;
    o["status"] = item.Status;
    o["urgent"] = item.Urgent;
    o["ignored"] = item.Ignored;
    o["overdue"] = item.Overdue;
    o["snoozed"] = item.Snoozed;
    o["due_at"] = item.DueAt;
    o["due_label"] = item.DueLabel;
    o["completed_at"] = item.CompletedAt;
    o["in_calendar"] = item.InCalendar;
    o["calendar_stale"] = item.CalendarStale;
    o["progress_count"] = item.ProgressCount;
    o["progress_note"] = item.ProgressNote;
    o["progress_label"] = item.ProgressLabel;
    o["progress_blocks"] = item.ProgressBlocks;
    o["progress_blocks_total"] = item.ProgressBlocksTotal;
    o["code"] = item.Code;
    o["long_term"] = item.LongTerm;
    return o;
}

ordered_json UserToJson(const TApiUser& user) {
    ordered_json o = ordered_json::object();
    o["id"] = user.Id;
    o["email"] = user.Email;
    o["name"] = user.Name;
    o["list_name"] = user.ListName;
    o["plan"] = user.Plan;
    o["timezone"] = user.Timezone;
    o["email_verified"] = user.EmailVerified;
    o["has_password"] = user.HasPassword;
    o["app_confirmations"] = user.AppConfirmations;
    o["schedule"] = user.Schedule;
    return o;
}

// The list in the service's own shape, so that it reads back through the
// same readers as an answer.
std::string DocumentText(const TCachedList& list) {
    ordered_json tasks = ordered_json::array();
    for (const TTodoItem& item : list.Items) tasks.push_back(ItemToJson(item));
    ordered_json document = ordered_json::object();
    document["user"] = UserToJson(list.User);
    document["open_count"] = list.OpenCount;
    document["has_chat"] = list.HasChat;
    document["saved_at"] = static_cast<int64_t>(list.SavedAt);
    document["tasks"] = std::move(tasks);
    return WriteJson(document);
}

bool ReadDocument(const std::string& text, TCachedList& list) {
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("saved_at") || !document["saved_at"].is_number_integer())
        return false;
    TCachedList read;
    read.User = UserFromJson(JObject(&document, "user"));
    read.OpenCount = JInt(&document, "open_count", 0);
    read.HasChat = JBool(&document, "has_chat", false);
    read.SavedAt = static_cast<std::time_t>(document["saved_at"].get<int64_t>());
    read.Items = ReadObjects(&document, "tasks", &ItemFromJson);
    list = std::move(read);
    return true;
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > kMaxCacheBytes) return {};
    }
    return bytes;
}

}  // namespace

std::string TListCache::Folder() {
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + ".cache/TovikTodo";
}

std::string TListCache::PathFor(const std::string& email) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(email.data()), email.size(), nullptr,
                       0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return Folder() + "/list-" + hex + ".dat";
}

bool TListCache::Read(const std::string& email, TCachedList& list) const {
    std::error_code error;
    const std::string path = PathFor(email);
    if (!fs::is_regular_file(path, error)) return false;
    const std::string bytes = ReadSmallFile(path);
    // Only sealed bytes: a plain document would be one anybody wrote.
    if (bytes.rfind(kSealedMagic, 0) != 0) return false;
    std::string text;
    if (Protector_->Unseal(bytes, text) != TUnsealResult::Opened) return false;
    try {
        return ReadDocument(text, list);
    } catch (const std::exception&) {
        return false;
    }
}

bool TListCache::Write(const std::string& email, const TCachedList& list) const {
    std::string bytes;
    if (!Protector_->Encrypt(DocumentText(list), bytes)) return false;
    try {
        MakeFolder(Folder());
        WriteAtomically(PathFor(email), bytes, "Could not keep the list in");
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TListCache::Remove(const std::string& email) {
    std::error_code ignored;
    fs::remove(PathFor(email), ignored);
}

}  // namespace tovik
