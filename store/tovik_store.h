// The accounts remembered on this machine, the active one, and the sealed
// file ~/.config/TovikTodo/accounts.dat that holds them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovik_list_cache.h"
#include "tovik_outbox.h"
#include "tovik_models.h"
#include "tovik_protect.h"

namespace tovik {

struct TStoredAccount {
    int32_t UserId = 0;
    std::string Email;
    std::string Name;
    std::string ListName;
    std::string Plan;
    std::string Token;

    // ListName, else Name, else Email.
    std::string DisplayTitle() const;
};

class TAccountStore {
public:
    // Seals with the key kept in the OS secret store. Loads the file at once;
    // a file that exists but cannot be read, or a member that cannot be
    // converted, throws.
    TAccountStore();
    explicit TAccountStore(std::shared_ptr<TProtector> protector);

    // $HOME/.config/TovikTodo/accounts.dat.
    static std::string StorePath();

    int32_t Count() const { return static_cast<int32_t>(Accounts_.size()); }
    // A copy of the entry; an empty record for a position outside the list.
    TStoredAccount Account(int32_t position) const;
    int32_t ActiveIndex() const { return ActiveIndex_; }
    bool HasActive() const;
    TStoredAccount Active() const { return Account(ActiveIndex_); }
    int32_t IndexOfUser(int32_t userId) const;

    // Each change applies to the file as it is now: under an exclusive lock
    // on a lock file beside it, the file is read again, the one change is
    // applied, and the file is written only when its content changed. The
    // list in memory then is what the file holds, changes made by another
    // program included. A position names the account it held before the
    // re-read; one that is outside the list, or whose account another
    // program forgot meanwhile, changes nothing.
    void Add(const std::string& token, const TApiUser& user);
    void Update(int32_t position, const TApiUser& user);
    void SwitchTo(int32_t position);
    void Forget(int32_t position);

    // Reads the file (under the lock). One that cannot be read, or that is not a regular file,
    // throws. One that will never open (another key, tampered) is moved aside
    // under a dated name, with a notice; one that cannot be opened now for
    // want of the key is left alone, and no write replaces it this run.
    void Load();
    // Replaces the file atomically (through a symbolic link, to its target).
    // When the document cannot be sealed, or the file could not be opened,
    // the file is left as it was and nothing is raised: WriteProblem() says
    // why. A file-system failure throws std::runtime_error.
    void Persist();
    // Why the last change was not written; empty when it was.
    const std::string& WriteProblem() const { return WriteProblem_; }

    // Something the user should be told once, such as a file moved aside.
    void PostNotice(const std::string& text) { Notice_ = text; }
    std::string TakeNotice() { return std::exchange(Notice_, std::string()); }
    std::string DocumentText() const;

    // The last good list of each account, sealed with the same key; an
    // account's list goes when the account is forgotten.
    const TListCache& Lists() const { return Lists_; }
    TListCache& Lists() { return Lists_; }
    // The changes of each account waiting to be sent, sealed with the same
    // key; they go when the account is forgotten.
    const TOutbox& Outbox() const { return Outbox_; }

    bool Encrypt(const std::string& text, std::string& bytes) { return Protector_->Encrypt(text, bytes); }
    bool Decrypt(const std::string& bytes, std::string& text) { return Protector_->Decrypt(bytes, text); }

private:
    bool IsValid(int32_t position) const { return position >= 0 && position < Count(); }
    void LoadFrom(const std::string& text);
    void ReadFile();
    // Runs `apply` on the file as it is now; see Add.
    void ChangeFile(const std::function<void()>& apply);
    // `apply` on the account at `position`, found again by its user after the re-read.
    void ChangeAccount(int32_t position, const std::function<void(int32_t position)>& apply);

    std::shared_ptr<TProtector> Protector_;
    TListCache Lists_{Protector_};
    TOutbox Outbox_{Protector_};
    void KeepAside(const std::string& path);

    std::vector<TStoredAccount> Accounts_;
    int32_t ActiveIndex_ = -1;
    bool FileLocked_ = false;   // the file exists but could not be opened: never overwritten
    bool PlainOnDisk_ = false;  // read from a file written before sealing: the next change seals it
    std::string WriteProblem_;
    std::string Notice_;
};

}  // namespace tovik
