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

// Writes a temporary file beside `path` that only this user can read,
// flushes it to disk and puts it in place of `path`: a crash or a full disk
// leaves the old file or the new one, never a torn one. Throws
// std::runtime_error starting with `what`.
void WriteAtomically(const std::string& path, const std::string& bytes, const std::string& what);

// A temporary of WriteAtomically's for `file`, left by a write that was
// killed before it put the temporary in place.
bool IsWriteTemporaryOf(const std::filesystem::path& file, const std::filesystem::path& candidate);

}  // namespace tovik
