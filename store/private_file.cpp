/*
 * These helpers make private folders, replace files whole, find where a write lands and recognise
 * leftover temporaries by name, leaving the system-specific work to the platform layer.
 */
#include "private_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform_file.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

constexpr size_t kTemporaryLetters = 6;  // see platform::ReplaceWhole

}  // namespace

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

std::string WriteTarget(const std::string& path) {
    std::error_code error;
    // An error while looking counts as "not a link", so the path comes back unchanged.
    if (!fs::is_symlink(path, error)) return path;
    const fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target.string();
}

void WriteAtomically(const std::string& path, const std::string& bytes, const std::string& what) {
    platform::ReplaceWhole(path, bytes, what);
}

void MakeFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("Could not make the folder " + platform::PathText(folder) + ": " + error.message());
    // Runs for a folder that was already there too, since create_directories reports no error for
    // one.
    platform::MakeOwnerOnly(folder);
}

bool IsWriteTemporaryOf(const fs::path& file, const fs::path& candidate) {
    const std::string prefix = file.filename().string() + ".";
    const std::string name = candidate.filename().string();
    // For "a.dat" the prefix is "a.dat.", 6 characters, so "a.dat.Xy12Z9" (12) matches and
    // "a.dat.old" (9) does not.
    return name.size() == prefix.size() + kTemporaryLetters && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace tovik
