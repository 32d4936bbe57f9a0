// The last good list of each account, kept so that the list window can show
// it at once at start and while the service cannot be reached. Each list is
// a file of its own under ~/.cache/TovikTodo/, sealed like the accounts
// file, written whole or not at all, and named after a hash of the account's
// address, so that neither the address nor a title can be read from it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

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

class TListCache {
public:
    explicit TListCache(std::shared_ptr<TProtector> protector) : Protector_(std::move(protector)) {}

    // $HOME/.cache/TovikTodo.
    static std::string Folder();
    static std::string PathFor(const std::string& email);

    // False when there is none, or when it does not open or read as a list:
    // such a file is ignored and the next Write replaces it.
    bool Read(const std::string& email, TCachedList& list) const;
    // False when it could not be sealed or written; the old file stays.
    bool Write(const std::string& email, const TCachedList& list) const;
    static void Remove(const std::string& email);

private:
    std::shared_ptr<TProtector> Protector_;
};

}  // namespace tovik
