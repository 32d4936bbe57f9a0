// Files only this user can read, replaced whole or not at all.
#pragma once

#include <filesystem>
#include <string>

namespace tovik {

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error);

// The folders on the way, the last one private to the user whatever the umask.
void MakeFolder(const std::filesystem::path& folder);

// The file a write replaces: a symbolic link's target, so the link stays.
std::string WriteTarget(const std::string& path);

// Writes a temporary file (0600) beside `path`, flushes it to disk and
// renames it over `path`: a crash or a full disk leaves the old file or the
// new one, never a torn one. Throws std::runtime_error starting with `what`.
void WriteAtomically(const std::string& path, const std::string& bytes, const std::string& what);

}  // namespace tovik
