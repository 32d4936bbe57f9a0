// Linux and macOS.
#include "platform_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kOwnerFolder = 0700;

[[noreturn]] void Throw(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " " + PathText(path) + ": " + std::strerror(error));
}

// On macOS fsync reaches the drive but not its platters; F_FULLFSYNC does.
bool FlushToDisk(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
    return ::fsync(fd) == 0;
}

// Owns a file descriptor and, until released, the temporary file's name.
class TempFile {
public:
    explicit TempFile(const fs::path& beside) : Path_(beside.string() + ".XXXXXX") {
        Fd_ = ::mkstemp(Path_.data());  // created 0600
        // Held until it is in place or gone: a start that cleans up leaves it.
        if (Fd_ >= 0) ::flock(Fd_, LOCK_EX);
    }
    ~TempFile() {
        if (Fd_ >= 0) ::close(Fd_);
        if (!Committed_) ::unlink(Path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Opened() const { return Fd_ >= 0; }
    const std::string& Path() const { return Path_; }

    bool WriteAllAndSync(const std::string& bytes) {
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(Fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            written += static_cast<size_t>(n);
        }
        return FlushToDisk(Fd_);
    }

    void MarkCommitted() { Committed_ = true; }

private:
    std::string Path_;
    int Fd_ = -1;
    bool Committed_ = false;
};

// The rename itself is on disk only once its folder is.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FlushToDisk(fd);
    ::close(fd);
}

}  // namespace

std::string PathText(const fs::path& path) {
    return path.string();
}

void ReplaceWhole(const fs::path& path, const std::string& bytes, const std::string& what) {
    TempFile temp(path);
    if (!temp.Opened()) Throw(what, path, errno);
    if (!temp.WriteAllAndSync(bytes)) Throw(what, path, errno);
    if (::rename(temp.Path().c_str(), path.c_str()) != 0) Throw(what, path, errno);
    temp.MarkCommitted();
    ::chmod(path.c_str(), kOwnerOnly);
    SyncFolder(path.parent_path());
}

bool RemoveIfAbandoned(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    // The same file still under the name, and no writer holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev && S_ISREG(named.st_mode))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

void MakeOwnerOnly(const fs::path& folder) {
    ::chmod(folder.c_str(), kOwnerFolder);
}

namespace {

// The lock file's descriptor with the lock taken; -1 when `wait` is false
// and another holds it.
int TakeLock(const fs::path& path, const std::string& what, bool wait) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
    if (fd < 0) Throw(what, path, errno);
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return -1;
        Throw(what, path, error);
    }
    return fd;
}

}  // namespace

TExclusiveFileLock::TExclusiveFileLock(const fs::path& path, const std::string& what)
    : Handle_(TakeLock(path, what, true)) {}

std::unique_ptr<TExclusiveFileLock> TExclusiveFileLock::TryTake(const fs::path& path, const std::string& what) {
    const int fd = TakeLock(path, what, false);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TExclusiveFileLock>(new TExclusiveFileLock(fd));
}

TExclusiveFileLock::~TExclusiveFileLock() {
    ::close(static_cast<int>(Handle_));  // closing releases the lock
}

std::string LocalTimeText(std::time_t time, const char* format) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    return std::strftime(text, sizeof text, format, &local) ? text : "";
}

}  // namespace tovik::platform
