#include "private_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kOwnerFolder = 0700;

// Owns a file descriptor and, until released, the temporary file's name.
class TempFile {
public:
    explicit TempFile(std::string pattern) : Path_(std::move(pattern)) {
        Fd_ = ::mkstemp(Path_.data());  // created 0600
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
        if (::fsync(Fd_) != 0) return false;
        int fd = Fd_;
        Fd_ = -1;
        return ::close(fd) == 0;
    }

    void MarkCommitted() { Committed_ = true; }

private:
    std::string Path_;
    int Fd_ = -1;
    bool Committed_ = false;
};

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

std::string WriteTarget(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    const fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target.string();
}

void WriteAtomically(const std::string& path, const std::string& bytes, const std::string& what) {
    TempFile temp(path + ".XXXXXX");
    if (!temp.Opened()) ThrowFileError(what, path, errno);
    if (!temp.WriteAllAndSync(bytes)) ThrowFileError(what, path, errno);
    if (::rename(temp.Path().c_str(), path.c_str()) != 0) ThrowFileError(what, path, errno);
    temp.MarkCommitted();
    ::chmod(path.c_str(), kOwnerOnly);
    SyncFolder(fs::path(path).parent_path().string());
}

void MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) ThrowFileError("Could not make the folder", folder.string(), error.value());
    ::chmod(folder.c_str(), kOwnerFolder);
}

}  // namespace tovik
