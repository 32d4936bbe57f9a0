// Changes made while the service could not be reached, kept until they are
// sent: per account, in the order they were made, in a file under
// $XDG_DATA_HOME/TovikTodo/ (~/.local/share/TovikTodo/ by default) sealed
// with the accounts key, written whole or not at all, and named after a
// hash of the account's address, so that neither the address nor a title
// can be read from it. Each file is bound to its account and to a
// generation that every write advances (file_binding.h): a copy under
// another account's name, or one older than the last write (restored from a
// backup), is set aside and never sent.
//
// Two programs may share one home. Every change of the file is made under an
// exclusive lock beside it, on the file as it is then; a program sends an
// account's changes only while it holds a second lock, and marks each one
// in the file as being sent before its request goes out. A mark found by
// the next holder is one whose sender ended before its answer came.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "file_binding.h"
#include "sealed_file.h"
#include "tovik_protect.h"

namespace tovik {

// One change of the list, as the service is to be told it.
struct TPendingChange {
    enum class TKind { Add, Finish, Snooze, Update, Progress, Reopen, Delete };
    TKind Kind = TKind::Add;
    std::string Title;     // what was typed, or the changed item's title: what the user is told
    std::string Due;       // Add: the due phrase; Update: the new due text
    int32_t Id = 0;        // the changed item (all but Add)
    std::string NewTitle;  // Update: the new title; empty leaves it
    bool NotesChanged = false;
    std::string Notes;      // Update: the new notes, when changed; Progress: the note
    bool ClearDue = false;  // Update: clears the due time when Due is empty
    std::string Duration;   // Snooze
    int32_t Blocks = 0;     // Progress
    // Add, once marked as being sent: how many open items of its title and
    // kind of due were not it, so that a list showing one of them alone
    // is not taken to show it.
    int32_t SameTitled = 0;

    // Names the change in the file, whichever program reads it.
    std::string Key;
    enum class TState {
        Waiting,
        Sending,  // its request may be out: it is not sent again
        InDoubt,  // its sender ended before the answer came, and the list did not show it
    };
    TState State = TState::Waiting;

    bool operator==(const TPendingChange&) const = default;
};

using TPendingChanges = std::vector<TPendingChange>;

// What became of a change of the file.
struct TOutboxEdit {
    // How the file read: Opened (no file counts), NoKey (left where it is,
    // nothing changed) or Unreadable (moved aside, the change made on none).
    TSealedRead Read = TSealedRead::Opened;
    bool Written = false;  // on disk, or nothing to write
    std::string Problem;   // why not written
};

namespace platform {
class TExclusiveFileLock;
}

class TOutbox {
public:
    // Without `binder`, files are bound to no account (user id 0) and to no generation.
    explicit TOutbox(std::shared_ptr<TProtector> protector, TFileBinder* binder = nullptr)
        : Protector_(std::move(protector)), Binder_(binder) {}

    static std::string Folder();
    static std::string PathFor(const std::string& email);
    // A key no other change has.
    static std::string NewKey();

    // Runs `edit` on the account's changes as the file holds them now,
    // under the file's lock; when it returns true they are written back
    // (none removes the file). `changes` is what `edit` left, written or not.
    TOutboxEdit Edit(const std::string& email, const std::function<bool(TPendingChanges&)>& edit,
                     TPendingChanges& changes) const;

    // The lock a program holds while it sends the account's changes.
    struct TSendLock {
        enum class TKind { Held, HeldElsewhere, NoFile } Kind = TKind::NoFile;
        std::shared_ptr<platform::TExclusiveFileLock> Lock;
        std::string Problem;  // NoFile: why the lock file could not be had
    };
    static TSendLock TrySendLock(const std::string& email);

    // The account's waiting changes; none when there is no file. False when
    // the file is there but is not the account's latest (another account's,
    // an older copy), does not open or does not read as changes: it is then
    // moved aside (kAsideSuffix), where no later Write replaces it; or when
    // the key cannot be had: it is then left where it is. A file written
    // before files were bound is read, and written again bound.
    bool Read(const std::string& email, TPendingChanges& changes) const {
        return ReadChanges(email, changes) == TSealedRead::Opened;
    }
    // Read, telling why a file did not read: Opened (no file counts), NoKey
    // (left where it is) or Unreadable (moved aside).
    TSealedRead ReadChanges(const std::string& email, TPendingChanges& changes) const;
    // Replaces the account's changes, bound to the account and the next
    // generation; no changes remove the file. False when they could not be
    // sealed or written: the old file stays.
    bool Write(const std::string& email, const TPendingChanges& changes) const;
    // True when no file of the account's is left.
    static bool Remove(const std::string& email);
    // Keeps a file that does not read as `PathFor(email)` + kAsideSuffix,
    // where no later Write replaces what it may hold. True when moved.
    static bool MoveAside(const std::string& email);
    static constexpr const char* kAsideSuffix = ".unreadable";
    // The account's file and one kept aside: what goes with the account.
    static void RemoveAll(const std::string& email);
    // What killed writes left in the folder.
    static void RemoveAbandonedTemporaries();

private:
    TFileBinding Expected(const std::string& email) const;
    TSealedRead ReadUnlocked(const std::string& email, TPendingChanges& changes) const;
    bool WriteUnlocked(const std::string& email, const TPendingChanges& changes, std::string* problem) const;

    std::shared_ptr<TProtector> Protector_;
    TFileBinder* Binder_ = nullptr;
};

}  // namespace tovik
