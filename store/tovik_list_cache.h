// The last good list of each account, kept so that the list window can show
// it at once at start and while the service cannot be reached. Each list is
// a file of its own in the cache folder (~/.cache/TovikTodo/), sealed with the accounts key
// and bound to its account (file_binding.h), written whole or not at all,
// and named after a hash of the account's address, so that neither the
// address nor a title can be read from it, and no account shows another's.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "file_binding.h"
#include "tovik_models.h"
#include "tovik_protect.h"

namespace tovik {

struct TCachedList {
    TApiUser User;
    TTodoItems Items;
    int32_t OpenCount = 0;
    bool HasChat = false;
    std::time_t SavedAt = 0;  // when the service gave this list
};

// A list to keep, sharing its items with the one who shows them: its text
// is made on the cache's own thread.
struct TListToKeep {
    TApiUser User;
    std::shared_ptr<const TTodoItems> Items;
    int32_t OpenCount = 0;
    bool HasChat = false;
    std::time_t SavedAt = 0;
};

class TWriteQueue;

class TListCache {
public:
    // Without `binder`, files are bound to no account (user id 0).
    explicit TListCache(std::shared_ptr<TProtector> protector, TFileBinder* binder = nullptr);
    // Finishes the writes still waiting.
    ~TListCache();
    TListCache(TListCache&&) noexcept;
    TListCache& operator=(TListCache&&) noexcept;

    // The cache folder (tovik_paths.h).
    static std::string Folder();
    static std::string PathFor(const std::string& email);
    // What killed writes left in the folder.
    static void RemoveAbandonedTemporaries();

    // False when there is none, or when it is not the account's, does not
    // open or does not read as a list: such a file is ignored and the next
    // Keep replaces it. A write of the account's list still under way ends
    // first. A list written before files were bound is read, and kept again
    // bound.
    bool Read(const std::string& email, TCachedList& list) const;
    // What Keep writes for `list`; it needs nothing of the cache, so that
    // it can be made on whichever thread holds the list.
    static std::string TextOf(const TCachedList& list);
    static std::string TextOf(const TListToKeep& list);
    // Seals and writes TextOf a list on the cache's own thread, so that the
    // caller does not wait for the disk; the key is got here, on the
    // caller's thread. A list of the same account still waiting to be
    // written is replaced. One that cannot be sealed or written leaves the
    // old file as it was; `failed` then hears why, on the cache's thread.
    // False when the key has not come: nothing is written, nor told.
    using TKeepFailed = std::function<void(const std::string& reason)>;
    bool Keep(const std::string& email, std::string text, TKeepFailed failed = {});
    // The same, the text made on the cache's own thread.
    bool Keep(const std::string& email, TListToKeep list, TKeepFailed failed = {});
    // Returns once the account's list asked to be kept is written, or failed.
    void Flush(const std::string& email) const;
    // Drops a write still waiting and removes the file.
    void Remove(const std::string& email);

private:
    // Keep, for Read too.
    bool Post(const std::string& email, std::function<std::string()> makeText, TKeepFailed failed = {}) const;
    TFileBinding Binding(const std::string& email) const;

    std::shared_ptr<TProtector> Protector_;
    TFileBinder* Binder_ = nullptr;
    std::unique_ptr<TWriteQueue> Writes_;
};

}  // namespace tovik
