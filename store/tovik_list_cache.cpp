/*
 * Turns a list into compact JSON, seals it and writes it to one file per account, and reads such a
 * file back into a list. Both Keep overloads and the rewrite in Read go through Post, which takes
 * the sealer and the binding on the caller's thread and queues the rest under the file's path.
 * Read, Flush and Remove use that same path to wait for or drop a queued write before they go on.
 * Text is built by appending to one string, so the order of calls on the writers is the order in
 * the file.
 */
#include "tovik_list_cache.h"

#include <algorithm>
#include <filesystem>

#include "private_file.h"
#include "sealed_file.h"
#include "tovik_json.h"
#include "tovik_paths.h"
#include "tovik_record_fields.h"
#include "write_queue.h"

namespace tovik {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// 32 << 20 is 33,554,432 bytes, the limit Read hands to ReadSealedFile.
constexpr size_t kMaxCacheBytes = size_t{32} << 20;

// Writes an object's members as compact JSON, leaving out those that hold
// what a new record holds: the readers give those back.
class MemberWriter {
public:
    // The braces follow the writer's lifetime: the closing one is appended by the destructor, so a
    // writer must end before anything is appended after its object.
    explicit MemberWriter(std::string& out) : Out_(out) { Out_ += '{'; }
    ~MemberWriter() { Out_ += '}'; }
    MemberWriter(const MemberWriter&) = delete;
    MemberWriter& operator=(const MemberWriter&) = delete;

    // A value equal to `fresh` leaves no trace, not even a comma, since the separator is written
    // along with the name.
    template <class T>
    void Add(std::string_view name, const T& value, const T& fresh) {
        if (value != fresh) Always(name, value);
    }
    template <class T>
    void Always(std::string_view name, const T& value) {
        Name(name);
        Put(value);
    }
    // The writer of a member that holds an object.
    std::string& Object(std::string_view name) {
        // Writes only the name and the colon; the caller must append one complete value to the
        // returned string before adding the next member here.
        Name(name);
        return Out_;
    }

private:
    // Names go out unescaped, so they must hold no quote, backslash or control character; string
    // values are escaped in Put.
    void Name(std::string_view name) {
        if (!First_) Out_ += ',';
        First_ = false;
        Out_ += '"';
        Out_ += name;
        Out_ += "\":";
    }
    void Put(const std::string& value) { AppendJsonString(value, Out_); }
    void Put(bool value) { Out_ += value ? "true" : "false"; }
    void Put(int64_t value) { Out_ += std::to_string(value); }
    // Without this overload an int32_t would convert equally well to bool and to int64_t, and the
    // call would be ambiguous.
    void Put(int32_t value) { Put(static_cast<int64_t>(value)); }

    std::string& Out_;
    bool First_ = true;
};

// A record's members, through its field table.
template <class Record, size_t N>
void WriteRecord(const std::array<TRecordField<Record>, N>& fields, const Record& record, std::string& out) {
    MemberWriter o(out);
    ForEachField(fields, record,
                 [&o](std::string_view name, const auto& value, const auto& fresh) { o.Add(name, value, fresh); });
}

bool ReadDocument(const std::string& text, TCachedList& list) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the next check.
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("saved_at") || !document["saved_at"].is_number_integer())
        return false;
    // Filled aside and moved at the end, so that `list` stays as it was when a reader throws
    // halfway.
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

// The binder is not owned and must outlive the cache's use of it.
TListCache::TListCache(std::shared_ptr<TProtector> protector, TFileBinder* binder)
    : Protector_(std::move(protector)), Binder_(binder), Writes_(std::make_unique<TWriteQueue>()) {}

// Defined here, where TWriteQueue is complete: the header only declares it, and the unique_ptr
// needs the whole type to delete it.
TListCache::~TListCache() = default;
TListCache::TListCache(TListCache&&) noexcept = default;
TListCache& TListCache::operator=(TListCache&&) noexcept = default;

std::string TListCache::Folder() {
    return CacheFolder();
}

std::string TListCache::PathFor(const std::string& email) {
    return AccountFilePath(Folder(), "list-", email);
}

// The prefix must stay the same as in PathFor, or the leftovers of these files would not be
// matched.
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
    // `list` is already filled, so the text can be moved away. The result of Post is ignored:
    // without a sealer the old file stays and the list read still counts.
    if (read == TSealedRead::OpenedOldForm)  // bound from now on
        Post(email, [text = std::make_shared<std::string>(std::move(text))] { return std::move(*text); });
    return true;
}

namespace {

// The list in the service's own shape, so that it reads back through the
// same readers as an answer.
std::string TextOfParts(const TApiUser& user, const TTodoItems& items, int32_t openCount, bool hasChat,
                        std::time_t savedAt) {
    constexpr size_t kBytesPerItem = 160;  // a title, a due label and a few flags
    std::string text;
    // Room for 100 items is 512 + 16,000 = 16,512 bytes; a longer text just grows.
    text.reserve(512 + items.size() * kBytesPerItem);
    {
        // This block ends the writer before the return; otherwise the text could be moved out
        // before its last brace was appended.
        MemberWriter document(text);
        WriteRecord(kUserFields, user, document.Object("user"));
        document.Always("open_count", openCount);
        document.Always("has_chat", hasChat);
        document.Always("saved_at", static_cast<int64_t>(savedAt));
        std::string& tasks = document.Object("tasks");
        tasks += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) tasks += ',';
            WriteRecord(kItemFields, items[i], tasks);
        }
        tasks += ']';
    }
    return text;
}

}  // namespace

std::string TListCache::TextOf(const TCachedList& list) {
    return TextOfParts(list.User, list.Items, list.OpenCount, list.HasChat, list.SavedAt);
}

// Null items are written as an empty array, just like a list without tasks.
std::string TListCache::TextOf(const TListToKeep& list) {
    static const TTodoItems kNone;
    return TextOfParts(list.User, list.Items ? *list.Items : kNone, list.OpenCount, list.HasChat, list.SavedAt);
}

// The shared pointer lets the text be moved out of a const lambda, so it can be made only once.
bool TListCache::Keep(const std::string& email, std::string text, TKeepFailed failed) {
    return Post(
        email, [text = std::make_shared<std::string>(std::move(text))] { return std::move(*text); }, std::move(failed));
}

bool TListCache::Keep(const std::string& email, TListToKeep list, TKeepFailed failed) {
    return Post(
        email, [list = std::move(list)] { return TextOf(list); }, std::move(failed));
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
    // Generation 0 stands for none recorded; without a binder it becomes 1 here.
    binding.Generation = std::max<uint64_t>(binding.Generation, 1);
    return binding;
}

// True means the write was queued, not that it succeeded; a failure to write reaches `failed`
// later.
bool TListCache::Post(const std::string& email, std::function<std::string()> makeText, TKeepFailed failed) const {
    auto sealer = Protector_->Sealer();
    if (!sealer) return false;
    const std::string path = PathFor(email);
    // The job captures no `this`, so it does not depend on where the cache object has been moved.
    Writes_->Post(path, [path, sealer = std::move(sealer), binding = Binding(email), makeText = std::move(makeText),
                         failed = std::move(failed)] {
        const std::string bytes = SealedFileBytes(*sealer, binding, makeText());
        try {
            MakeFolder(fs::path(path).parent_path());
            WriteAtomically(path, bytes, "Could not keep the list in");
        } catch (const std::exception& error) {
            if (failed) failed(error.what());
        }
    });
    return true;
}

void TListCache::Flush(const std::string& email) const {
    Writes_->Wait(PathFor(email));
}

void TListCache::Remove(const std::string& email) {
    const std::string path = PathFor(email);
    // Dropped first, since a write still waiting would bring the file back after its removal.
    Writes_->Drop(path);
    RemoveFile(path);
}

}  // namespace tovik
