#include "tovik_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform_file.h"
#include "private_file.h"
#include "tovik_json.h"
#include "tovik_keychain_protector.h"
#include "tovik_paths.h"

namespace tovik {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// An exclusive lock on the lock file beside the accounts file. Every program
// that changes the file takes it, so one program's read, change and write
// never interleave with another's.
class FileLock : public platform::TExclusiveFileLock {
public:
    explicit FileLock(const std::string& path) : TExclusiveFileLock(path, "Could not lock the accounts with") {}
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ThrowFileError("Could not read the accounts file", path, errno);
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) ThrowFileError("Could not read the accounts file", path, errno);
    return content.str();
}

// Temporary files of writes that were killed before they were put in place.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string name = file.filename().string();
    RemoveAbandonedTemporaries(file.parent_path(), [&name](const std::string& target) { return target == name; });
}

std::string DatedSuffix() {
    return platform::LocalTimeText(std::time(nullptr), "%Y%m%d-%H%M%S");
}

constexpr const char* kWaitingGeneration = "waiting_generation";
constexpr const char* kListGeneration = "list_generation";

// A generation as written, 0 for anything else: files are then read as of
// no generation, which is as before they were bound.
uint64_t GenerationOf(const json& obj, const char* name) {
    const auto member = obj.find(name);
    return member != obj.end() && member->is_number_unsigned() ? member->get<uint64_t>() : 0;
}

TStoredAccount AccountFromJson(const json& obj) {
    TStoredAccount a;
    a.UserId = JInt(&obj, "user_id", 0);
    a.Email = JStr(&obj, "email", "");
    a.Name = JStr(&obj, "name", "");
    a.ListName = JStr(&obj, "list_name", "");
    a.Plan = JStr(&obj, "plan", "");
    a.Token = JStr(&obj, "token", "");
    a.WaitingGeneration = GenerationOf(obj, kWaitingGeneration);
    a.ListGeneration = GenerationOf(obj, kListGeneration);
    return a;
}

uint64_t& GenerationOf(TStoredAccount& account, TFileKind kind) {
    return kind == TFileKind::Waiting ? account.WaitingGeneration : account.ListGeneration;
}

void CopyProfile(const TApiUser& user, TStoredAccount& account) {
    account.Email = user.Email;
    account.Name = user.Name;
    account.ListName = user.ListName;
    account.Plan = user.Plan;
}

}  // namespace

std::string TStoredAccount::DisplayTitle() const {
    // The list's title as the service's user record gives it, else the address.
    const std::string title = ListTitle(ListName, Name);
    return title.empty() ? Email : title;
}

TAccountStore::TAccountStore() : TAccountStore(std::make_shared<TKeychainProtector>()) {}

TAccountStore::TAccountStore(std::shared_ptr<TProtector> protector) : Protector_(std::move(protector)) {
    Load();
    TListCache::RemoveAbandonedTemporaries();
    TOutbox::RemoveAbandonedTemporaries();
}

std::string TAccountStore::StorePath() {
    return AccountsFilePath();
}

std::string TAccountStore::LockFilePath() {
    return (fs::path(StorePath()).parent_path() / "accounts.lock").string();
}

TStoredAccount TAccountStore::Account(int32_t position) const {
    return IsValid(position) ? Accounts_[static_cast<size_t>(position)] : TStoredAccount{};
}

bool TAccountStore::HasActive() const {
    return IsValid(ActiveIndex_) && !Accounts_[static_cast<size_t>(ActiveIndex_)].Token.empty();
}

int32_t TAccountStore::IndexOfUser(int32_t userId) const {
    for (size_t i = 0; i < Accounts_.size(); ++i)
        if (Accounts_[i].UserId == userId) return static_cast<int32_t>(i);
    return -1;
}

void TAccountStore::ChangeFile(const std::function<void()>& apply) {
    // Whoever the protector's key fetch lets run meanwhile sees the change under way.
    struct TChanging {
        bool& Flag;
        const bool Was = std::exchange(Flag, true);
        ~TChanging() { Flag = Was; }
    } changing{Changing_};
    const std::string path = StorePath();
    std::optional<FileLock> lock;
    try {
        MakeFolder(fs::path(path).parent_path());
        lock.emplace(LockFilePath());
    } catch (const std::runtime_error&) {
        apply();  // signed in for this run at least
        Unwritten_ = true;
        throw;
    }
    // A file that cannot be read again (replaced by a folder, say), that no
    // write may replace (its key is missing), or that lacks changes this run
    // could not write (a full disk), leaves the accounts this run holds; the
    // change applies to them for this run.
    const std::vector<TStoredAccount> held = Accounts_;
    const std::vector<std::string> heldSignOuts = SignOuts_;
    const int32_t heldActive = ActiveIndex_;
    auto keepHeld = [&] {
        Accounts_ = held;
        SignOuts_ = heldSignOuts;
        ActiveIndex_ = heldActive;
    };
    try {
        ReadFile();
    } catch (const std::runtime_error&) {
        keepHeld();
        apply();
        throw;
    }
    if (FileLocked_ || Unwritten_) keepHeld();
    const std::string before = DocumentText();
    apply();
    if (DocumentText() != before || PlainOnDisk_ || Unwritten_)
        Persist();
    else
        LastWrite_ = {};
}

int32_t TAccountStore::IndexOfEmail(const std::string& email) const {
    for (size_t i = 0; i < Accounts_.size(); ++i)
        if (Accounts_[i].Email == email) return static_cast<int32_t>(i);
    return -1;
}

// The waiting changes are read against the file as it is now: another
// program may have written them since. A kept list is only shown, and is
// read against what this program holds.
TFileBinding TAccountStore::Expected(TFileKind kind, const std::string& email) {
    if (kind == TFileKind::Waiting && IndexOfEmail(email) >= 0) {
        try {
            ChangeFile([] {});
        } catch (const std::runtime_error&) {
            // read as of what this program holds
        }
    }
    const int32_t position = IndexOfEmail(email);
    if (position < 0) return {kind, 0, 0};
    TStoredAccount& account = Accounts_[static_cast<size_t>(position)];
    return {kind, account.UserId, GenerationOf(account, kind)};
}

bool TAccountStore::WriteNext(TFileKind kind, const std::string& email, bool advance,
                              const std::function<bool(const TFileBinding&)>& write) {
    bool written = false;
    const auto apply = [&] {
        const int32_t position = IndexOfEmail(email);
        if (position < 0) {
            written = write({kind, 0, 1});
            return;
        }
        TStoredAccount& account = Accounts_[static_cast<size_t>(position)];
        uint64_t& recorded = GenerationOf(account, kind);
        const TFileBinding next{kind, account.UserId, advance ? recorded + 1 : std::max<uint64_t>(recorded, 1)};
        written = write(next);
        // The file first, then the record: a record that could not be
        // written leaves a file newer than it, which still reads.
        if (written) recorded = std::max(recorded, next.Generation);
    };
    try {
        ChangeFile(apply);
    } catch (const std::runtime_error&) {
        // The accounts file could not be written: the file still went (see above).
    }
    return written;
}

void TAccountStore::ChangeAccount(int32_t position, const std::function<void(int32_t position)>& apply) {
    if (!IsValid(position)) return;
    const int32_t userId = Accounts_[static_cast<size_t>(position)].UserId;
    ChangeFile([&] {
        // The same position still holds the account when no other program
        // changed the file; otherwise the account is looked up by its user.
        int32_t now = IsValid(position) && Accounts_[static_cast<size_t>(position)].UserId == userId
                          ? position
                          : IndexOfUser(userId);
        if (now >= 0) apply(now);
    });
}

void TAccountStore::Add(const std::string& token, const TApiUser& user) {
    ChangeFile([&] {
        int32_t position = IndexOfUser(user.Id);
        if (position < 0) {
            TStoredAccount& added = Accounts_.emplace_back();
            added.WaitingGeneration = added.ListGeneration = static_cast<uint64_t>(std::time(nullptr));
            position = Count() - 1;
        }
        TStoredAccount& account = Accounts_[static_cast<size_t>(position)];
        account.UserId = user.Id;
        CopyProfile(user, account);
        account.Token = token;
        ActiveIndex_ = position;
    });
}

void TAccountStore::Update(int32_t position, const TApiUser& user) {
    ChangeAccount(position, [&](int32_t now) { CopyProfile(user, Accounts_[static_cast<size_t>(now)]); });
}

void TAccountStore::SwitchTo(int32_t position) {
    ChangeAccount(position, [&](int32_t now) { ActiveIndex_ = now; });
}

void TAccountStore::Forget(int32_t position) {
    ChangeAccount(position, [&](int32_t now) { Remove(now); });
}

void TAccountStore::UpdateUser(int32_t userId, const TApiUser& user) {
    ChangeFile([&] {
        const int32_t now = IndexOfUser(userId);
        if (now >= 0) CopyProfile(user, Accounts_[static_cast<size_t>(now)]);
    });
}

void TAccountStore::SwitchToUser(int32_t userId) {
    ChangeFile([&] {
        const int32_t now = IndexOfUser(userId);
        if (now >= 0) ActiveIndex_ = now;
    });
}

void TAccountStore::ForgetUser(int32_t userId, bool tellService) {
    ChangeFile([&] {
        const int32_t now = IndexOfUser(userId);
        if (now < 0) return;
        const std::string& token = Accounts_[static_cast<size_t>(now)].Token;
        if (tellService && !token.empty()) SignOuts_.push_back(token);
        Remove(now);
    });
}

void TAccountStore::SignOutSent(const std::string& token) {
    ChangeFile([&] { std::erase(SignOuts_, token); });
}

void TAccountStore::Remove(int32_t now) {
    Lists_.Remove(Accounts_[static_cast<size_t>(now)].Email);
    TOutbox::RemoveAll(Accounts_[static_cast<size_t>(now)].Email);
    Accounts_.erase(Accounts_.begin() + now);
    // Forgetting an entry before the active one keeps the same account
    // active: its position moves up with it.
    if (now < ActiveIndex_) --ActiveIndex_;
    if (Accounts_.empty())
        ActiveIndex_ = -1;
    else if (ActiveIndex_ >= Count())
        ActiveIndex_ = 0;
}

std::string TAccountStore::DocumentText() const {
    ordered_json accounts = ordered_json::array();
    for (const auto& a : Accounts_) {
        ordered_json entry = ordered_json::object();
        entry["user_id"] = a.UserId;
        entry["email"] = a.Email;
        entry["name"] = a.Name;
        entry["list_name"] = a.ListName;
        entry["plan"] = a.Plan;
        entry["token"] = a.Token;
        if (a.WaitingGeneration) entry[kWaitingGeneration] = a.WaitingGeneration;
        if (a.ListGeneration) entry[kListGeneration] = a.ListGeneration;
        accounts.push_back(std::move(entry));
    }
    ordered_json document = ordered_json::object();
    document["accounts"] = std::move(accounts);
    document["active"] = ActiveIndex_;
    if (!SignOuts_.empty()) document["sign_outs"] = SignOuts_;
    return WriteJson(document);
}

void TAccountStore::Persist() {
    if (FileLocked_) {
        LastWrite_ = {TAccountsWrite::EKind::FileLeftAlone, {}};
        return;
    }
    std::string bytes;
    if (!Encrypt(DocumentText(), bytes)) {
        LastWrite_ = {TAccountsWrite::EKind::NoKeyToSeal, {}};
        return;
    }
    const std::string path = StorePath();
    Unwritten_ = true;  // until the write lands
    MakeFolder(fs::path(path).parent_path());
    WriteAtomically(WriteTarget(path), bytes, "Could not save the accounts in");
    Unwritten_ = false;
    LastWrite_ = {};
}

void TAccountStore::Load() {
    const std::string path = StorePath();
    std::error_code error;
    // Without its folder there is no file, and nothing to lock yet.
    if (!fs::is_directory(fs::path(path).parent_path(), error)) {
        ReadFile();
        return;
    }
    // Where no lock can be taken (a read-only home), the file is read all
    // the same: it is only ever replaced whole, never written in place.
    std::optional<FileLock> lock;
    try {
        lock.emplace(LockFilePath());
    } catch (const std::runtime_error&) {
    }
    ReadFile();
}

void TAccountStore::ReadOnceKeyCame() {
    if (LastRead_.Kind != TAccountsRead::EKind::NoKey) return;
    const std::vector<TStoredAccount> thisRun = Accounts_;
    const int32_t activeUser = HasActive() ? Active().UserId : 0;
    ChangeFile([&] {
        for (const TStoredAccount& account : thisRun)
            if (IndexOfUser(account.UserId) < 0) Accounts_.push_back(account);
        if (activeUser != 0) ActiveIndex_ = IndexOfUser(activeUser);
    });
}

void TAccountStore::ReadFile() {
    Accounts_.clear();
    SignOuts_.clear();
    ActiveIndex_ = -1;
    FileLocked_ = false;
    PlainOnDisk_ = false;
    const std::string path = StorePath();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        Report({});
        return;
    }
    if (error) ThrowFileError("Could not read the accounts file", path, error.value());
    // A FIFO would hang the start; a folder or device is no accounts file.
    if (status.type() != fs::file_type::regular)
        throw std::runtime_error("The accounts file " + path + " is not a regular file.");
    RemoveStaleTemporaries(path);

    const std::string bytes = ReadWholeFile(path);
    Report(bytes.empty() ? TAccountsRead{} : Unseal(path, bytes));
}

TAccountsRead TAccountStore::Unseal(const std::string& path, const std::string& bytes) {
    std::string text;
    TUnsealResult result = Protector_->Unseal(bytes, text);
    // Another program may have stored a new key since this one read its
    // own: the file is read again under the key the secret store holds now
    // before it counts as unreadable.
    if (result == TUnsealResult::Unreadable && Protector_->ForgetKey()) result = Protector_->Unseal(bytes, text);
    switch (result) {
        case TUnsealResult::Opened:
            PlainOnDisk_ = bytes.compare(0, 4, "TVK1") != 0;
            LoadFrom(text);
            return {};
        case TUnsealResult::NoKey:
            FileLocked_ = true;
            return {TAccountsRead::EKind::NoKey, {}};
        case TUnsealResult::Unreadable:
            return KeepAside(path);
    }
    return {};
}

void TAccountStore::Report(TAccountsRead read) {
    LastRead_ = std::move(read);
    if (ReadListener_) ReadListener_(LastRead_);
}

// A file that will never open is kept, under a dated name, before a new one
// replaces it: it may still matter to someone.
TAccountsRead TAccountStore::KeepAside(const std::string& path) {
    const std::string target = WriteTarget(path);
    const std::string aside = target + ".unreadable-" + DatedSuffix();
    std::error_code error;
    fs::rename(target, aside, error);
    if (error) {
        FileLocked_ = true;
        return {TAccountsRead::EKind::NotMovedAside, {}};
    }
    return {TAccountsRead::EKind::MovedAside, aside};
}

void TAccountStore::LoadFrom(const std::string& text) {
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object()) return;

    std::vector<TStoredAccount> accounts;
    if (const json* array = JArray(&document, "accounts")) {
        for (const auto& element : *array)
            if (element.is_object()) accounts.push_back(AccountFromJson(element));
    }
    int32_t active = JInt(&document, "active", -1);
    const auto count = static_cast<int32_t>(accounts.size());
    if (active < 0 || active >= count) active = count > 0 ? 0 : -1;

    std::vector<std::string> signOuts;
    if (const json* array = JArray(&document, "sign_outs"))
        for (const auto& element : *array)
            if (element.is_string() && !element.get_ref<const std::string&>().empty())
                signOuts.push_back(element.get<std::string>());

    Accounts_ = std::move(accounts);
    SignOuts_ = std::move(signOuts);
    ActiveIndex_ = active;
}

}  // namespace tovik
