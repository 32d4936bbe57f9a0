// The platform's file unit on its own: plain C++, so that the same cases run
// here and, cross-built, on Windows (scripts/test-windows-files).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform_file.h"

#ifdef _WIN32
#include <aclapi.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace tovik::platform;

namespace {

// Decides the closing line and the exit code.
int Failures = 0;

// Reports and counts but does not stop, so one failure leaves the later checks running.
void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++Failures;
}

// A fresh folder with a name outside ASCII, removed at the end.
class TempFolder {
public:
    // The random number keeps runs at the same time out of each other's folders.
    TempFolder() {
        std::random_device random;
        Path_ = fs::temp_directory_path() / fs::path(u8"tovik-platform-\u00e9\u0436-");
        Path_ += std::to_string(random());
        fs::create_directories(Path_);
    }
    // The overload with an error code does not throw when a file cannot be removed, which matters
    // in a destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(Path_, ignored);
    }
    const fs::path& Path() const { return Path_; }

private:
    fs::path Path_;
};

// Binary, so that line ends come back unchanged. A file that cannot be opened reads as empty.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The order of a folder's entries is not specified, so a comparison with more than one name would
// have to sort them first.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(PathText(entry.path().filename()));
    return names;
}

#ifdef _WIN32
// True when every entry of the DACL that lets someone in names this user or
// the system itself. (Wine reports the system's entry on every file.)
bool OwnerOnly(const fs::path& path) {
    // The list points into the descriptor, so the descriptor is freed only after the loop has read
    // every entry it needs.
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // The call writes the structure and, behind it, the SID it points to, so the buffer is larger
    // than the type itself.
    alignas(TOKEN_USER) unsigned char user[256];
    DWORD size = sizeof user;
    const bool hasUser = GetTokenInformation(token, TokenUser, user, size, &size);
    CloseHandle(token);
    alignas(SID) unsigned char system[SECURITY_MAX_SID_SIZE];
    size = sizeof system;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
    // A file with no access list at all is open to everyone, so a null list counts as a failure.
    bool ok = hasUser && acl != nullptr;
    for (DWORD i = 0; ok && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        ok = GetAce(acl, i, &ace);
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // Entries of other types, such as those that deny access, let nobody in and are passed
        // over. A failed read ends the loop through its condition.
        if (!ok || allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // The SID is stored inside the entry, beginning at this field.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        ok = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) || EqualSid(sid, system);
    }
    LocalFree(descriptor);
    return ok;
}

// Wine keeps no access list on folders; the check is for Windows itself.
bool FolderAccessIsKept() {
    // Only Wine's ntdll exports this function, so finding it means the program is not on Windows
    // itself.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

// Whether another open of the file could lock it now, without waiting.
bool OthersCanLock(const fs::path& path) {
    // Shares every kind of access, so that the open itself does not clash with the holder's and
    // the answer comes from the lock.
    HANDLE other =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    // The zeroed structure starts the range at offset 0, and the two full length words stretch it
    // over the whole file.
    OVERLAPPED whole{};
    const bool locked =
        LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
    // Closing the handle also gives up the lock, so asking leaves nothing locked.
    CloseHandle(other);
    return locked;
}
#else
// The mask takes in the set-id and sticky bits too, so a file with one of those does not match.
bool HasMode(const fs::path& path, mode_t mode) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == mode;
}

bool OwnerOnly(const fs::path& path) {
    // A folder needs the execute bit to be entered; a file here must not have it.
    return HasMode(path, fs::is_directory(path) ? 0700 : 0600);
}

bool FolderAccessIsKept() {
    return true;
}

bool OthersCanLock(const fs::path& path) {
    const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (other < 0) return false;
    // The lock belongs to this open of the file, so it clashes with a lock from another open even
    // within the same process. The non-blocking flag turns a wait into a failure.
    const bool locked = ::flock(other, LOCK_EX | LOCK_NB) == 0;
    ::close(other);
    return locked;
}
#endif

void ReplacesWholeAndPrivately() {
    TempFolder folder;
    const fs::path file = folder.Path() / "accounts.dat";
    // Bytes a text mode would change, and a zero byte.
    const std::string first("one\r\ntwo\n\x00\x1a end", 15);
    // The string carries its length of 15, so the zero byte at index 9 does not cut it short.
    ReplaceWhole(file, first, "Could not save");
    Check(ReadAll(file) == first, "a new file holds the bytes as given");
    Check(OwnerOnly(file), "a new file is the user's alone");

    const std::string second(100000, 'x');
    ReplaceWhole(file, second, "Could not save");
    Check(ReadAll(file) == second, "an old file is replaced whole");
    // Checked again, since replacing a file can put a new one with its own access rights in its
    // place.
    Check(OwnerOnly(file), "a replaced file is the user's alone");
    Check(Names(folder.Path()) == std::vector<std::string>{"accounts.dat"}, "no temporary is left behind");
}

void AFailedReplaceLeavesWhatWasThere() {
    TempFolder folder;
    const fs::path inPlace = folder.Path() / "accounts.dat";
    fs::create_directory(inPlace);  // cannot be replaced by a file
    std::string message;
    try {
        ReplaceWhole(inPlace, "new", "Could not save the accounts in");
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // The reason after the colon comes from the system, so the message only has to begin with this
    // text and be longer than it.
    const std::string expected = "Could not save the accounts in " + PathText(inPlace) + ": ";
    Check(message.size() > expected.size() && message.compare(0, expected.size(), expected) == 0,
          "the failure names what, where and why: " + message);
    Check(fs::is_directory(inPlace), "what was there stays");
    Check(Names(folder.Path()) == std::vector<std::string>{"accounts.dat"}, "no temporary is left behind");

    message.clear();
    try {
        // The parent folder does not exist, and the call must fail instead of making it.
        ReplaceWhole(folder.Path() / "missing" / "accounts.dat", "new", "Could not save");
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    Check(!message.empty(), "a missing folder is a failure");
}

void MakesAFolderPrivate() {
    TempFolder folder;
    const fs::path inner = folder.Path() / "TovikTodo";
    fs::create_directory(inner);
    MakeOwnerOnly(inner);
    if (FolderAccessIsKept())
        Check(OwnerOnly(inner), "the folder is the user's alone");
    else
        std::printf("skip the folder's own access list, which this system does not keep\n");
    ReplaceWhole(inner / "accounts.dat", "x", "Could not save");
    Check(OwnerOnly(inner / "accounts.dat"), "a file in it too");
}

void TheLockKeepsOthersOut() {
    TempFolder folder;
    const fs::path lockFile = folder.Path() / "accounts.lock";
    {
        // The inner block sets how long the lock lives: it is given up at the closing brace,
        // before the next check.
        const TExclusiveFileLock lock(lockFile, "Could not lock");
        Check(fs::is_regular_file(lockFile), "the lock file is made");
        Check(!OthersCanLock(lockFile), "another open of the file cannot lock it while it is held");
    }
    // The helper opens only files that exist, so this also shows that the lock file stays after
    // the release.
    Check(OthersCanLock(lockFile), "the lock goes with the object");
    {
        const TExclusiveFileLock again(lockFile, "Could not lock");
        Check(!OthersCanLock(lockFile), "an existing lock file is locked again");
    }
    std::string message;
    try {
        const TExclusiveFileLock lock(folder.Path() / "missing" / "accounts.lock", "Could not lock");
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    Check(message.rfind("Could not lock ", 0) == 0, "a lock that cannot be made says so: " + message);
}

void WritesLocalTime() {
    const std::time_t midJanuary2000 = 947937600;  // 12:00 UTC: the 15th or 16th in every zone
    const std::string text = LocalTimeText(midJanuary2000, "%Y%m%d-%H%M%S");
    // Eight digits, a dash and six digits make 15 characters. The prefix stops before the last
    // digit of the day, which depends on the zone.
    Check(text.size() == 15 && text.rfind("2000011", 0) == 0 && text[8] == '-', "the local date and time: " + text);
}

}  // namespace

int main() {
    // An exception that escapes a case counts as a failure and skips the cases after it, but the
    // summary is still printed.
    try {
        ReplacesWholeAndPrivately();
        AFailedReplaceLeavesWhatWasThere();
        MakesAFolderPrivate();
        TheLockKeepsOthersOut();
        WritesLocalTime();
    } catch (const std::exception& e) {
        Check(false, std::string("unexpected failure: ") + e.what());
    }
    std::printf("%s\n", Failures == 0 ? "all passed" : "FAILED");
    return Failures == 0 ? 0 : 1;
}
