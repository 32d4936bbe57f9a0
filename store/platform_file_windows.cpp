// Windows, through Win32 calls alone.
#include "platform_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <aclapi.h>
#include <windows.h>

namespace tovik::platform {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryLetters = 6;  // the same shape as mkstemp's names elsewhere
constexpr int kTemporaryAttempts = 100;

std::string ErrorText(DWORD error) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

[[noreturn]] void Throw(const std::string& what, const fs::path& path, DWORD error) {
    throw std::runtime_error(what + " " + PathText(path) + ": " + ErrorText(error));
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using TOwnedHandle = std::unique_ptr<void, HandleCloser>;

// A DACL that lets this user alone in, inherited by what a folder holds,
// and none of the parent's entries: the counterpart of modes 0600 and 0700.
class OwnerOnlyAccess {
public:
    OwnerOnlyAccess() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        const TOwnedHandle owned(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        User_.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, User_.data(), size, &size)) return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(User_.data())->User.Sid;
        Acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(Acl_.data());
        Valid_ = InitializeAcl(acl, static_cast<DWORD>(Acl_.size()), ACL_REVISION) &&
                 AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                       sid) &&
                 InitializeSecurityDescriptor(&Descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&Descriptor_, TRUE, acl, FALSE) &&
                 SetSecurityDescriptorControl(&Descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        Attributes_ = {sizeof(SECURITY_ATTRIBUTES), &Descriptor_, FALSE};
    }

    // Null when the DACL could not be made: the file then gets the folder's,
    // which MakeOwnerOnly has narrowed already.
    SECURITY_ATTRIBUTES* Attributes() { return Valid_ ? &Attributes_ : nullptr; }
    ACL* Acl() { return Valid_ ? reinterpret_cast<ACL*>(Acl_.data()) : nullptr; }

private:
    std::vector<unsigned char> User_;
    std::vector<unsigned char> Acl_;
    SECURITY_DESCRIPTOR Descriptor_{};
    SECURITY_ATTRIBUTES Attributes_{};
    bool Valid_ = false;
};

// Six letters and digits, different on every call in every process.
std::wstring TemporarySuffix() {
    static const wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr uint64_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0] - 1;
    static LONG calls = 0;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint64_t seed = static_cast<uint64_t>(counter.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32) ^
                    static_cast<uint64_t>(InterlockedIncrement(&calls)) * 0x9E3779B97F4A7C15ull;
    std::wstring suffix(L".");
    for (int i = 0; i < kTemporaryLetters; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        suffix += kAlphabet[(seed >> 33) % kAlphabetSize];
    }
    return suffix;
}

// The temporary file beside the target, deleted unless it was moved into
// place.
class TempFile {
public:
    explicit TempFile(const fs::path& beside, OwnerOnlyAccess& access) {
        for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
            Path_ = beside.wstring() + TemporarySuffix();
            Handle_ = CreateFileW(Path_.c_str(), GENERIC_WRITE, 0, access.Attributes(), CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (Handle_ != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
        }
        Created_ = Handle_ != INVALID_HANDLE_VALUE;
        Error_ = Created_ ? 0 : GetLastError();
    }
    ~TempFile() {
        if (Handle_ != INVALID_HANDLE_VALUE) CloseHandle(Handle_);
        if (Created_ && !Committed_) DeleteFileW(Path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    DWORD Error() const { return Error_; }
    const std::wstring& Path() const { return Path_; }

    bool WriteAllAndFlush(const std::string& bytes) {
        size_t written = 0;
        while (written < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
            DWORD done = 0;
            if (!WriteFile(Handle_, bytes.data() + written, chunk, &done, nullptr)) return Failed();
            written += done;
        }
        if (!FlushFileBuffers(Handle_)) return Failed();
        HANDLE handle = Handle_;
        Handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) ? true : Failed();
    }

    void MarkCommitted() { Committed_ = true; }

private:
    bool Failed() {
        Error_ = GetLastError();
        return false;
    }

    std::wstring Path_;
    HANDLE Handle_ = INVALID_HANDLE_VALUE;
    DWORD Error_ = 0;
    bool Created_ = false;
    bool Committed_ = false;
};

}  // namespace

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void ReplaceWhole(const fs::path& path, const std::string& bytes, const std::string& what) {
    OwnerOnlyAccess access;
    TempFile temp(path, access);
    if (temp.Error() != 0) Throw(what, path, temp.Error());
    if (!temp.WriteAllAndFlush(bytes)) Throw(what, path, GetLastError());
    // A rename within the folder: the file is the old one or the new one,
    // and on disk before the call returns. ReplaceFileW would carry the old
    // file's access list over to the new one; this keeps the owner-only one.
    if (!MoveFileExW(temp.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Throw(what, path, GetLastError());
    temp.MarkCommitted();
}

// A temporary is open without sharing while it is written, but closed for
// the moment before it is moved into place: only one older than that moment
// can be told apart as abandoned.
bool RemoveIfAbandoned(const fs::path& path) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    if (error || written > fs::file_time_type::clock::now() - std::chrono::minutes(1)) return false;
    return DeleteFileW(path.c_str()) != 0;
}

void MakeOwnerOnly(const fs::path& folder) {
    OwnerOnlyAccess access;
    if (access.Acl() == nullptr) return;
    std::wstring name = folder.wstring();
    SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, access.Acl(), nullptr);
}

namespace {

// The lock file's handle with the lock taken; null when `wait` is false and
// another holds it.
HANDLE TakeLock(const fs::path& path, const std::string& what, bool wait) {
    OwnerOnlyAccess access;
    // FILE_FLAG_OPEN_REPARSE_POINT: a link put in the lock file's place is
    // locked itself, not followed.
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    access.Attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Throw(what, path, GetLastError());
    OVERLAPPED whole{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (!LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (!wait && error == ERROR_LOCK_VIOLATION) return nullptr;
        Throw(what, path, error);
    }
    return handle;
}

}  // namespace

TExclusiveFileLock::TExclusiveFileLock(const fs::path& path, const std::string& what)
    : Handle_(reinterpret_cast<std::intptr_t>(TakeLock(path, what, true))) {}

std::unique_ptr<TExclusiveFileLock> TExclusiveFileLock::TryTake(const fs::path& path, const std::string& what) {
    HANDLE handle = TakeLock(path, what, false);
    if (!handle) return nullptr;
    return std::unique_ptr<TExclusiveFileLock>(new TExclusiveFileLock(reinterpret_cast<std::intptr_t>(handle)));
}

TExclusiveFileLock::~TExclusiveFileLock() {
    HANDLE handle = reinterpret_cast<HANDLE>(Handle_);
    OVERLAPPED whole{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(handle);
}

std::string LocalTimeText(std::time_t time, const char* format) {
    std::tm local{};
    if (localtime_s(&local, &time) != 0) return "";
    char text[64];
    return std::strftime(text, sizeof text, format, &local) ? text : "";
}

}  // namespace tovik::platform
