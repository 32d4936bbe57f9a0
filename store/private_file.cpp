/*
 * Replaces files whole, makes private folders and sweeps up leftover temporaries, leaving the
 * system-specific steps to the platform layer. The sweep picks candidates by the shape of their
 * names, so that shape must stay the one ReplaceWhole gives its temporaries.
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
    if (!fs::is_symlink(path, error)) return path;
    const fs::path target = fs::weakly_canonical(path, error);
    // A link that cannot be resolved falls back to its own path.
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
    // Also reached when the folder already existed, so an older one is narrowed too.
    platform::MakeOwnerOnly(folder);
}

namespace {

// The name of the file a temporary of ReplaceWhole's was for; empty when
// `name` is not one.
std::string TemporaryFor(const std::string& name) {
    // Something must be left before the dot: "notes.dat.a1B2c3" has 16 characters, so the dot is
    // looked for at 16 - 6 - 1 = 9 and "notes.dat" is returned.
    if (name.size() <= kTemporaryLetters + 1) return {};
    const size_t dot = name.size() - kTemporaryLetters - 1;
    if (name[dot] != '.' || !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                                         [](unsigned char c) { return std::isalnum(c); }))
        return {};
    return name.substr(0, dot);
}

}  // namespace

void RemoveAbandonedTemporaries(const fs::path& folder, const std::function<bool(const std::string& name)>& isOurs) {
    std::error_code error;
    // A folder that cannot be opened gives an empty range, so nothing is removed.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string target = TemporaryFor(entry.path().filename().string());
        if (target.empty() || !isOurs(target)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) platform::RemoveIfAbandoned(entry.path());
    }
}

}  // namespace tovik
