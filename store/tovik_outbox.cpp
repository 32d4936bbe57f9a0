/*
 * Turns an account's list of pending changes into a JSON document and back, and keeps it in one
 * sealed file. Reads and writes run through Edit, which takes the file lock, reads the list, hands
 * it to a callback and writes back what the callback left. ReadUnlocked and WriteUnlocked take no
 * file lock themselves and count on Edit for it. The binder, where there is one, supplies the
 * account and generation a file is checked against and written with.
 */
#include "tovik_outbox.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include <sodium.h>

#include "platform_file.h"
#include "private_file.h"
#include "sealed_file.h"
#include "tovik_json.h"
#include "tovik_models.h"
#include "tovik_paths.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr size_t kMaxOutboxBytes = size_t{4} << 20;
// The kinds as the file names them, in the order of TPendingChange::TKind.
constexpr const char* kKindNames[] = {"add", "finish", "snooze", "update", "progress", "reopen", "delete"};

using TKind = TPendingChange::TKind;

// The states as the file names them; a waiting change has none.
constexpr const char* kStateNames[] = {"", "sending", "in_doubt"};

using TState = TPendingChange::TState;

// Writes just the fields the change's kind uses; the reader fills in defaults for the rest. The
// enum value is the index into the name tables, so a new kind or state must take the same place in
// both.
ordered_json EntryOf(const TPendingChange& change) {
    ordered_json entry = ordered_json::object();
    entry["kind"] = kKindNames[static_cast<int>(change.Kind)];
    entry["key"] = change.Key;
    if (change.State != TState::Waiting) entry["state"] = kStateNames[static_cast<int>(change.State)];
    entry["title"] = change.Title;
    if (change.Kind == TKind::Add) {
        entry["due"] = change.Due;
        if (change.SameTitled > 0) entry["same_titled"] = change.SameTitled;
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
        // The presence of "notes" is itself the flag: an update that empties the notes writes an
        // empty string, one that leaves them writes no member, and the reader sets NotesChanged
        // from that.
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
    // No default stands in for an unknown name: a fresh TPendingChange is an Add and would be
    // taken for one.
    if (name == std::end(kKindNames)) throw EJsonConversion("a waiting change of an unknown kind");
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
    change.SameTitled = std::max(JInt(entry, "same_titled", 0), 0);
    // A progress entry carries "notes" too, which has just set the flag; without this reset the
    // change read back would not compare equal to the one written.
    if (change.Kind != TKind::Update) change.NotesChanged = false;
    change.Key = JStr(entry, "key", "");
    const std::string state = JStr(entry, "state", "");
    // A state this program does not know may have been sent: not sent again blindly.
    const auto* stateName = std::find(std::begin(kStateNames), std::end(kStateNames), state);
    change.State =
        stateName == std::end(kStateNames) ? TState::Sending : static_cast<TState>(stateName - std::begin(kStateNames));
    return change;
}

// Changes kept before they had keys get one from their place, the same at
// every read until the file is written with them.
void GiveKeys(TPendingChanges& changes) {
    // The index counts changes that have keys as well: a keyless third change becomes "old-2".
    for (size_t i = 0; i < changes.size(); ++i)
        if (changes[i].Key.empty()) changes[i].Key = "old-" + std::to_string(i);
}

bool ReadDocument(const std::string& text, TPendingChanges& changes) {
    try {
        const json document = json::parse(text);
        if (!document.is_object() || !document.contains("changes") || !document["changes"].is_array()) return false;
        changes = ReadObjects(&document, "changes", &ChangeFromJson);
        GiveKeys(changes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string TOutbox::Folder() {
    return DataFolder();
}

constexpr const char* kFilePrefix = "waiting-";

std::string TOutbox::PathFor(const std::string& email) {
    return AccountFilePath(Folder(), kFilePrefix, email);
}

namespace {

// Beside the account's file: "waiting-<hash>" + `suffix`.
std::string PathBeside(const std::string& email, const std::string& suffix) {
    // Cuts four characters without looking at them, so AccountFilePath has to go on ending its
    // names in ".dat".
    std::string path = TOutbox::PathFor(email);
    path.resize(path.size() - std::string_view(".dat").size());
    return path + suffix;
}

std::string FileLockPath(const std::string& email) {
    return PathBeside(email, ".lock");
}

// Kept apart from the file lock because a program holds this one for as long as it sends, while
// Edit must still be able to record changes.
std::string SendLockPath(const std::string& email) {
    return PathBeside(email, ".sending");
}

}  // namespace

std::string TOutbox::NewKey() {
    unsigned char random[12];
    randombytes_buf(random, sizeof random);
    // 12 bytes make 24 hex digits, and one more place holds the closing zero that sodium_bin2hex
    // writes.
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return hex;
}

TOutboxEdit TOutbox::Edit(const std::string& email, const std::function<bool(TPendingChanges&)>& edit,
                          TPendingChanges& changes) const {
    // Lives until the function returns, so that the read, the edit and the write are one step to
    // other programs that take the lock.
    std::optional<platform::TExclusiveFileLock> lock;
    std::string lockProblem;
    try {
        MakeFolder(Folder());
        lock.emplace(FileLockPath(email), "Could not lock the waiting changes with");
    } catch (const std::exception& failure) {
        // A failed lock does not end the call: the list is still read, and the problem is reported
        // only if the edit wants something written.
        lockProblem = failure.what();
    }
    TOutboxEdit outcome;
    outcome.Read = ReadUnlocked(email, changes);
    // The edit must not run here: `changes` is empty though the file may hold some, and a write
    // would replace them.
    if (outcome.Read == TSealedRead::NoKey) return outcome;
    if (!edit(changes)) {
        outcome.Written = true;
        return outcome;
    }
    // Without the lock another program's edit could be lost under this one's.
    if (!lock) {
        outcome.Problem = lockProblem;
        return outcome;
    }
    outcome.Written = WriteUnlocked(email, changes, &outcome.Problem);
    return outcome;
}

TOutbox::TSendLock TOutbox::TrySendLock(const std::string& email) {
    TSendLock send;
    try {
        MakeFolder(Folder());
        send.Lock =
            platform::TExclusiveFileLock::TryTake(SendLockPath(email), "Could not lock the waiting changes with");
        // A null lock means another holder; an exception skips this line and leaves Kind at its
        // default, NoFile.
        send.Kind = send.Lock ? TSendLock::TKind::Held : TSendLock::TKind::HeldElsewhere;
    } catch (const std::exception& failure) {
        send.Problem = failure.what();
    }
    return send;
}

void TOutbox::RemoveAbandonedTemporaries() {
    RemoveAbandonedAccountTemporaries(Folder(), kFilePrefix);
}

TFileBinding TOutbox::Expected(const std::string& email) const {
    return Binder_ ? Binder_->Expected(TFileKind::Waiting, email) : TFileBinding{TFileKind::Waiting, 0, 0};
}

// Goes through Edit although the callback changes nothing, because reading can itself rewrite an
// old file or move one aside, which belongs under the lock.
TSealedRead TOutbox::ReadChanges(const std::string& email, TPendingChanges& changes) const {
    return Edit(
               email, [](TPendingChanges&) { return false; }, changes)
        .Read;
}

TSealedRead TOutbox::ReadUnlocked(const std::string& email, TPendingChanges& changes) const {
    changes.clear();
    std::string text;
    const TSealedRead read = ReadSealedFile(*Protector_, PathFor(email), kMaxOutboxBytes, Expected(email), text);
    if (read == TSealedRead::Missing) return TSealedRead::Opened;
    if (read == TSealedRead::NoKey) return TSealedRead::NoKey;
    if ((read == TSealedRead::Opened || read == TSealedRead::OpenedOldForm) && ReadDocument(text, changes)) {
        // The result is not needed: the changes are already in memory, and a file still in its old
        // form is tried again at the next read.
        if (read == TSealedRead::OpenedOldForm) WriteUnlocked(email, changes, nullptr);  // bound from now on
        return TSealedRead::Opened;
    }
    changes.clear();
    // After Unreadable, Edit goes on with the empty list and may write to the same path, so the
    // file has to leave it first.
    MoveAside(email);
    return TSealedRead::Unreadable;
}

bool TOutbox::Write(const std::string& email, const TPendingChanges& changes) const {
    TPendingChanges written;
    return Edit(
               email,
               [&](TPendingChanges& found) {
                   found = changes;
                   return true;
               },
               written)
        .Written;
}

bool TOutbox::WriteUnlocked(const std::string& email, const TPendingChanges& changes, std::string* problem) const {
    if (changes.empty()) {
        if (Remove(email)) return true;
        if (problem) *problem = "Could not remove " + PathFor(email);
        return false;
    }
    const std::string text = DocumentText(changes);
    const auto write = [&](const TFileBinding& binding) {
        return WriteSealedFile(*Protector_, Folder(), PathFor(email), binding, text, problem);
    };
    if (!Binder_) return write(Expected(email));
    // `true` advances the generation: with TAccountStore as binder, a record of 7 writes the file
    // as 8, and 8 is recorded only after that write succeeded.
    return Binder_->WriteNext(TFileKind::Waiting, email, true, write);
}

bool TOutbox::Remove(const std::string& email) {
    return RemoveFile(PathFor(email));
}

// Takes no file lock: TAccountStore calls this while it changes the accounts under their own lock,
// and Edit takes the file lock before that one, so waiting for it here could deadlock.
void TOutbox::RemoveAll(const std::string& email) {
    Remove(email);
    RemoveFilesAside(PathFor(email), kAsideSuffix);
    // The empty lock files stay: one removed while a program holds it would
    // let the next program lock a new file of the same name beside it.
}

bool TOutbox::MoveAside(const std::string& email) {
    return MoveFileAside(PathFor(email), kAsideSuffix);
}

}  // namespace tovik
