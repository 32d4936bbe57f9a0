/*
 * Stores one account's waiting changes as a JSON document that is sealed and bound before it
 * reaches the disk. Write turns the list into text and lets the binder, when there is one, supply
 * the binding under which the text is sealed. ReadChanges asks for the expected binding, opens the
 * file against it and parses the text back into changes. What does not open or parse is set aside,
 * while a missing key leaves the file in place. The entry writer and the entry reader must agree
 * on key names and on the order of kinds.
 */
#include "tovik_outbox.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <nlohmann/json.hpp>

#include "sealed_file.h"
#include "tovik_json.h"
#include "tovik_models.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr size_t kMaxOutboxBytes = size_t{4} << 20;
// The kinds as the file names them, in the order of TPendingChange::TKind.
constexpr const char* kKindNames[] = {"add", "finish", "snooze", "update", "progress", "reopen", "delete"};

using TKind = TPendingChange::TKind;

ordered_json EntryOf(const TPendingChange& change) {
    ordered_json entry = ordered_json::object();
    // The enum value is the index into kKindNames, so a kind added to one must be added at the
    // same position in the other.
    entry["kind"] = kKindNames[static_cast<int>(change.Kind)];
    entry["title"] = change.Title;
    if (change.Kind == TKind::Add) {
        entry["due"] = change.Due;
        // An Add has no id yet, so the entry ends here with kind, title and due.
        return entry;
    }
    entry["id"] = change.Id;
    if (change.Kind == TKind::Snooze) entry["duration"] = change.Duration;
    if (change.Kind == TKind::Progress) {
        entry["notes"] = change.Notes;
        entry["blocks"] = change.Blocks;
    }
    if (change.Kind == TKind::Update) {
        entry["new_title"] = change.NewTitle;
        // The presence of the key carries NotesChanged: notes changed to an empty text are written
        // as "" and read back as changed, while untouched notes leave no key.
        if (change.NotesChanged) entry["notes"] = change.Notes;
        entry["due"] = change.Due;
        entry["clear_due"] = change.ClearDue;
    }
    return entry;
}

std::string DocumentText(const TPendingChanges& changes) {
    ordered_json list = ordered_json::array();
    for (const TPendingChange& change : changes) list.push_back(EntryOf(change));
    ordered_json document = ordered_json::object();
    document["changes"] = std::move(list);
    return WriteJson(document);
}

TPendingChange ChangeFromJson(const json* entry) {
    TPendingChange change;
    const std::string kind = JStr(entry, "kind", "");
    const auto* name = std::find(std::begin(kKindNames), std::end(kKindNames), kind);
    // Without this check a name not in the table would become index 7, one past Delete.
    if (name == std::end(kKindNames)) throw EJsonConversion("a waiting change of an unknown kind");
    // The distance from the start of the table is the enum value: "snooze" is found at index 2,
    // which is TKind::Snooze.
    change.Kind = static_cast<TKind>(name - std::begin(kKindNames));
    change.Title = JStr(entry, "title", "");
    change.Due = JStr(entry, "due", "");
    change.Id = JInt(entry, "id", 0);
    change.NewTitle = JStr(entry, "new_title", "");
    change.NotesChanged = entry->contains("notes") && !(*entry)["notes"].is_null();
    change.Notes = JStr(entry, "notes", "");
    change.ClearDue = JBool(entry, "clear_due", false);
    change.Duration = JStr(entry, "duration", "");
    change.Blocks = JInt(entry, "blocks", 0);
    // Progress entries carry "notes" too, which would set the flag above; resetting it keeps a
    // change equal to the one that was written.
    if (change.Kind != TKind::Update) change.NotesChanged = false;
    return change;
}

bool ReadDocument(const std::string& text, TPendingChanges& changes) {
    try {
        const json document = json::parse(text);
        if (!document.is_object() || !document.contains("changes") || !document["changes"].is_array()) return false;
        changes = ReadObjects(&document, "changes", &ChangeFromJson);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string TOutbox::Folder() {
    // XDG_DATA_HOME counts only as an absolute path; otherwise ~/.local/share.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/TovikTodo";
    const char* home = std::getenv("HOME");
    std::string folder = home ? home : "";
    // With HOME unset or empty this gives "/", so the result is still an absolute path; "/home/u"
    // becomes "/home/u/" before the rest is added.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + ".local/share/TovikTodo";
}

std::string TOutbox::PathFor(const std::string& email) {
    return AccountFilePath(Folder(), "waiting-", email);
}

TFileBinding TOutbox::Expected(const std::string& email) const {
    return Binder_ ? Binder_->Expected(TFileKind::Waiting, email) : TFileBinding{TFileKind::Waiting, 0, 0};
}

TSealedRead TOutbox::ReadChanges(const std::string& email, TPendingChanges& changes) const {
    changes.clear();
    std::string text;
    const TSealedRead read = ReadSealedFile(*Protector_, PathFor(email), kMaxOutboxBytes, Expected(email), text);
    if (read == TSealedRead::Missing) return TSealedRead::Opened;
    // Returns before MoveAside, because the same file may open once the key can be had.
    if (read == TSealedRead::NoKey) return TSealedRead::NoKey;
    // Opening is not enough: text that opens but is not an object with a "changes" array takes the
    // same way aside as a file that does not open.
    if ((read == TSealedRead::Opened || read == TSealedRead::OpenedOldForm) && ReadDocument(text, changes)) {
        if (read == TSealedRead::OpenedOldForm) Write(email, changes);  // bound from now on
        return TSealedRead::Opened;
    }
    changes.clear();
    MoveAside(email);
    return TSealedRead::Unreadable;
}

bool TOutbox::Write(const std::string& email, const TPendingChanges& changes) const {
    if (changes.empty()) {
        Remove(email);
        return true;
    }
    const std::string text = DocumentText(changes);
    // The binding is a parameter because only the binder knows the next generation. In
    // TAccountStore::WriteNext the returned success decides whether that generation is recorded.
    const auto write = [&](const TFileBinding& binding) {
        return WriteSealedFile(*Protector_, Folder(), PathFor(email), binding, text);
    };
    if (!Binder_) return write(Expected(email));
    return Binder_->WriteNext(TFileKind::Waiting, email, true, write);
}

bool TOutbox::Remove(const std::string& email) {
    return RemoveFile(PathFor(email));
}

void TOutbox::RemoveAll(const std::string& email) {
    Remove(email);
    RemoveFilesAside(PathFor(email), kAsideSuffix);
}

bool TOutbox::MoveAside(const std::string& email) {
    return MoveFileAside(PathFor(email), kAsideSuffix);
}

}  // namespace tovik
