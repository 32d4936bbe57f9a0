#include "tovik_list_cache.h"

#include <algorithm>
#include <filesystem>

#include "private_file.h"
#include "sealed_file.h"
#include "tovik_json.h"
#include "tovik_paths.h"
#include "write_queue.h"

namespace tovik {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kMaxCacheBytes = size_t{32} << 20;

// Writes an object's members as compact JSON, leaving out those that hold
// what a new record holds: the readers give those back.
class MemberWriter {
public:
    explicit MemberWriter(std::string& out) : Out_(out) { Out_ += '{'; }
    ~MemberWriter() { Out_ += '}'; }
    MemberWriter(const MemberWriter&) = delete;
    MemberWriter& operator=(const MemberWriter&) = delete;

    template <class T>
    void Add(const char* name, const T& value, const T& fresh) {
        if (value != fresh) Always(name, value);
    }
    template <class T>
    void Always(const char* name, const T& value) {
        Name(name);
        Put(value);
    }
    // The writer of a member that holds an object.
    std::string& Object(const char* name) {
        Name(name);
        return Out_;
    }

private:
    void Name(const char* name) {
        if (!First_) Out_ += ',';
        First_ = false;
        Out_ += '"';
        Out_ += name;
        Out_ += "\":";
    }
    void Put(const std::string& value) { AppendJsonString(value, Out_); }
    void Put(bool value) { Out_ += value ? "true" : "false"; }
    void Put(int64_t value) { Out_ += std::to_string(value); }
    void Put(int32_t value) { Put(static_cast<int64_t>(value)); }

    std::string& Out_;
    bool First_ = true;
};

void WriteItem(const TTodoItem& item, std::string& out) {
    const TTodoItem d;
    MemberWriter o(out);
    o.Add("id", item.Id, d.Id);
    o.Add("ref", item.Ref, d.Ref);
    o.Add("title", item.Title, d.Title);
    o.Add("notes", item.Notes, d.Notes);
    o.Add("status", item.Status, d.Status);
    o.Add("urgent", item.Urgent, d.Urgent);
    o.Add("ignored", item.Ignored, d.Ignored);
    o.Add("overdue", item.Overdue, d.Overdue);
    o.Add("snoozed", item.Snoozed, d.Snoozed);
    o.Add("due_at", item.DueAt, d.DueAt);
    o.Add("due_label", item.DueLabel, d.DueLabel);
    o.Add("completed_at", item.CompletedAt, d.CompletedAt);
    o.Add("in_calendar", item.InCalendar, d.InCalendar);
    o.Add("calendar_stale", item.CalendarStale, d.CalendarStale);
    o.Add("progress_count", item.ProgressCount, d.ProgressCount);
    o.Add("progress_note", item.ProgressNote, d.ProgressNote);
    o.Add("progress_label", item.ProgressLabel, d.ProgressLabel);
    o.Add("progress_blocks", item.ProgressBlocks, d.ProgressBlocks);
    o.Add("progress_blocks_total", item.ProgressBlocksTotal, d.ProgressBlocksTotal);
    o.Add("code", item.Code, d.Code);
    o.Add("long_term", item.LongTerm, d.LongTerm);
}

void WriteUser(const TApiUser& user, std::string& out) {
    const TApiUser d;
    MemberWriter o(out);
    o.Add("id", user.Id, d.Id);
    o.Add("email", user.Email, d.Email);
    o.Add("name", user.Name, d.Name);
    o.Add("list_name", user.ListName, d.ListName);
    o.Add("plan", user.Plan, d.Plan);
    o.Add("timezone", user.Timezone, d.Timezone);
    o.Add("email_verified", user.EmailVerified, d.EmailVerified);
    o.Add("has_password", user.HasPassword, d.HasPassword);
    o.Add("app_confirmations", user.AppConfirmations, d.AppConfirmations);
    o.Add("schedule", user.Schedule, d.Schedule);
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

}  // namespace

TListCache::TListCache(std::shared_ptr<TProtector> protector, TFileBinder* binder)
    : Protector_(std::move(protector)), Binder_(binder), Writes_(std::make_unique<TWriteQueue>()) {}

TListCache::~TListCache() = default;
TListCache::TListCache(TListCache&&) noexcept = default;
TListCache& TListCache::operator=(TListCache&&) noexcept = default;

std::string TListCache::Folder() {
    return CacheFolder();
}

std::string TListCache::PathFor(const std::string& email) {
    return AccountFilePath(Folder(), "list-", email);
}

void TListCache::RemoveAbandonedTemporaries() {
    RemoveAbandonedAccountTemporaries(Folder(), "list-");
}

bool TListCache::Read(const std::string& email, TCachedList& list) const {
    const std::string path = PathFor(email);
    Writes_->Wait(path);
    const TFileBinding expected =
        Binder_ ? Binder_->Expected(TFileKind::List, email) : TFileBinding{TFileKind::List, 0, 0};
    // Only sealed bytes: a plain document would be one anybody wrote.
    std::string text;
    const TSealedRead read = ReadSealedFile(*Protector_, path, kMaxCacheBytes, expected, text);
    if (read != TSealedRead::Opened && read != TSealedRead::OpenedOldForm) return false;
    try {
        if (!ReadDocument(text, list)) return false;
    } catch (const std::exception&) {
        return false;
    }
    if (read == TSealedRead::OpenedOldForm) Post(email, std::move(text));  // bound from now on
    return true;
}

// The list in the service's own shape, so that it reads back through the
// same readers as an answer.
std::string TListCache::TextOf(const TCachedList& list) {
    std::string text;
    {
        MemberWriter document(text);
        WriteUser(list.User, document.Object("user"));
        document.Always("open_count", list.OpenCount);
        document.Always("has_chat", list.HasChat);
        document.Always("saved_at", static_cast<int64_t>(list.SavedAt));
        std::string& tasks = document.Object("tasks");
        tasks += '[';
        for (size_t i = 0; i < list.Items.size(); ++i) {
            if (i) tasks += ',';
            WriteItem(list.Items[i], tasks);
        }
        tasks += ']';
    }
    return text;
}

void TListCache::Keep(const std::string& email, std::string text, TKeepFailed failed) {
    Post(email, std::move(text), std::move(failed));
}

// A list's generation only tells lists kept since files were bound, or since
// the account was last added, from older ones: it is recorded once.
TFileBinding TListCache::Binding(const std::string& email) const {
    TFileBinding binding = Binder_ ? Binder_->Expected(TFileKind::List, email) : TFileBinding{TFileKind::List, 0, 0};
    if (binding.Generation > 0) return binding;
    if (Binder_)
        Binder_->WriteNext(TFileKind::List, email, false, [&binding](const TFileBinding& next) {
            binding = next;
            return true;
        });
    binding.Generation = std::max<uint64_t>(binding.Generation, 1);
    return binding;
}

void TListCache::Post(const std::string& email, std::string text, TKeepFailed failed) const {
    auto sealer = Protector_->Sealer();
    if (!sealer) return;
    const std::string path = PathFor(email);
    Writes_->Post(path, [path, sealer = std::move(sealer), binding = Binding(email),
                         text = std::make_shared<std::string>(std::move(text)), failed = std::move(failed)] {
        std::string bytes = SealedFileBytes(*sealer, binding, *text);
        text->clear();
        text->shrink_to_fit();
        try {
            MakeFolder(fs::path(path).parent_path());
            WriteAtomically(path, bytes, "Could not keep the list in");
        } catch (const std::exception& error) {
            if (failed) failed(error.what());
        }
    });
}

void TListCache::Flush(const std::string& email) const {
    Writes_->Wait(PathFor(email));
}

void TListCache::Remove(const std::string& email) {
    const std::string path = PathFor(email);
    Writes_->Drop(path);
    RemoveFile(path);
}

}  // namespace tovik
