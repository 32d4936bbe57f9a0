// The accounts remembered on this machine, the active one, and the sealed
// file accounts.dat that holds them (in ~/.config/TovikTodo by default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_binding.h"
#include "tovik_list_cache.h"
#include "tovik_models.h"
#include "tovik_outbox.h"
#include "tovik_protect.h"

namespace tovik {

struct TStoredAccount {
    int32_t UserId = 0;
    std::string Email;
    std::string Name;
    std::string ListName;
    std::string Plan;
    std::string Token;
    // How far the account's sealed files have come (file_binding.h): the
    // waiting changes advance with every write; the kept list is bound once.
    // A new account starts both at the time it was added, so that files left
    // from an earlier time it was on this machine are not read as its own.
    uint64_t WaitingGeneration = 0;
    uint64_t ListGeneration = 0;

    // ListName, else Name, else Email.
    std::string DisplayTitle() const;
};

// What reading the accounts file came to.
struct TAccountsRead {
    enum class EKind {
        Opened,         // read, or there was none
        NoKey,          // the secret store did not give the key: left alone, never overwritten this run
        MovedAside,     // would never open (another key, tampered): kept under AsidePath
        NotMovedAside,  // would never open, and could not be moved aside: left alone
    };
    EKind Kind = EKind::Opened;
    std::string AsidePath;
};

// What became of a change on its way to the file. A file-system failure is
// thrown instead, as std::runtime_error; a caller that turns it into an
// outcome gives it as Failed with its text.
struct TAccountsWrite {
    enum class EKind {
        Written,        // or nothing to write
        FileLeftAlone,  // the file could not be opened when read, so no write replaces it
        NoKeyToSeal,    // the secret store did not give the key to seal the document
        Failed,         // the file system refused: Reason says why
    };
    EKind Kind = EKind::Written;
    std::string Reason;
};

// The accounts file also records how far each account's sealed files have
// come, so it binds them (TFileBinder).
class TAccountStore : private TFileBinder {
public:
    // Seals with the key kept in the OS secret store. Loads the file at once;
    // a file that exists but cannot be read, or a member that cannot be
    // converted, throws.
    TAccountStore();
    explicit TAccountStore(std::shared_ptr<TProtector> protector);
    TAccountStore(const TAccountStore&) = delete;
    TAccountStore& operator=(const TAccountStore&) = delete;

    // accounts.dat in the configuration folder (tovik_paths.h).
    static std::string StorePath();
    // The lock file every change of the accounts file takes, beside it.
    static std::string LockFilePath();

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
    // program included. A change that could not be written (a full disk, a
    // read-only folder) holds for this run: until a write lands, the file is
    // not read again, and the next change writes everything this run holds. A position names the account it held before
    // the re-read; one that is outside the list, or whose account another program forgot meanwhile, changes nothing.
    void Add(const std::string& token, const TApiUser& user);
    void Update(int32_t position, const TApiUser& user);
    void SwitchTo(int32_t position);
    void Forget(int32_t position);
    // The same by the account's user, which no other change can move; an
    // account that is not (or no longer) remembered changes nothing.
    void UpdateUser(int32_t userId, const TApiUser& user);
    void SwitchToUser(int32_t userId);
    // Forgets the account, its kept list and its waiting changes. With
    // `tellService`, its token stays in the file as a sign-out still to be
    // sent, until SignOutSent.
    void ForgetUser(int32_t userId, bool tellService = false);

    // Tokens of accounts signed out on this machine whose sign-out the
    // service has not heard yet.
    const std::vector<std::string>& PendingSignOuts() const { return SignOuts_; }
    void SignOutSent(const std::string& token);

    // Reads the file (under the lock). One that cannot be read, or that is not a regular file,
    // throws. One that will never open (another key, tampered) is moved aside
    // under a dated name; one that cannot be opened now for want of the key
    // is left alone, and no write replaces it this run. LastRead() says which.
    void Load();
    // The key came: a file left unread for want of it is read now (under
    // the lock), and the accounts this run signed in meanwhile join it; the
    // active one stays active.
    void ReadOnceKeyCame();
    // Replaces the file atomically (through a symbolic link, to its target).
    // When the document cannot be sealed, or the file could not be opened,
    // the file is left as it was and nothing is raised: LastWrite() says
    // why. A file-system failure throws std::runtime_error.
    void Persist();

    // A change of the file is under way: what is held may be half read.
    bool Changing() const { return Changing_; }

    // What the last read of the file came to; each change reads it again.
    const TAccountsRead& LastRead() const { return LastRead_; }
    // Hears the outcome of every read from now on; an empty one stops.
    void OnRead(std::function<void(const TAccountsRead&)> listener) { ReadListener_ = std::move(listener); }
    // Whether the last change reached the file.
    const TAccountsWrite& LastWrite() const { return LastWrite_; }

    std::string DocumentText() const;

    // The last good list of each account, sealed with the same key; an
    // account's list goes when the account is forgotten.
    const TListCache& Lists() const { return Lists_; }
    TListCache& Lists() { return Lists_; }
    // The changes of each account waiting to be sent, sealed with the same
    // key; they go when the account is forgotten.
    const TOutbox& Outbox() const { return Outbox_; }

    // Hears that the key, not had before, has come (TProtector::OnKeyCame).
    void OnKeyCame(std::function<void()> listener) { Protector_->OnKeyCame(std::move(listener)); }

    bool Encrypt(const std::string& text, std::string& bytes) { return Protector_->Encrypt(text, bytes); }
    bool Decrypt(const std::string& bytes, std::string& text) { return Protector_->Decrypt(bytes, text); }

private:
    bool IsValid(int32_t position) const { return position >= 0 && position < Count(); }
    void LoadFrom(const std::string& text);
    void ReadFile();
    TAccountsRead Unseal(const std::string& path, const std::string& bytes);
    void Report(TAccountsRead read);
    // Runs `apply` on the file as it is now; see Add.
    void ChangeFile(const std::function<void()>& apply);
    // `apply` on the account at `position`, found again by its user after the re-read.
    void ChangeAccount(int32_t position, const std::function<void(int32_t position)>& apply);
    int32_t IndexOfEmail(const std::string& email) const;

    TFileBinding Expected(TFileKind kind, const std::string& email) override;
    bool WriteNext(TFileKind kind, const std::string& email, bool advance,
                   const std::function<bool(const TFileBinding&)>& write) override;

    std::shared_ptr<TProtector> Protector_;
    TListCache Lists_{Protector_, this};
    TOutbox Outbox_{Protector_, this};
    TAccountsRead KeepAside(const std::string& path);

    // Forgets the account at `position` of the list as it is now.
    void Remove(int32_t position);

    std::vector<TStoredAccount> Accounts_;
    std::vector<std::string> SignOuts_;
    int32_t ActiveIndex_ = -1;
    bool Changing_ = false;
    bool FileLocked_ = false;   // the file exists but could not be opened: never overwritten
    bool PlainOnDisk_ = false;  // read from a file written before sealing: the next change seals it
    bool Unwritten_ = false;    // this run holds changes the file lacks: the next change writes them all
    TAccountsRead LastRead_;
    TAccountsWrite LastWrite_;
    std::function<void(const TAccountsRead&)> ReadListener_;
};

}  // namespace tovik
