// Files only this user can read, replaced whole or not at all.
#pragma once

#include <filesystem>
#include <functional>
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

// Removes, in `folder`, the temporaries of killed writes of the files whose
// names `isOurs` accepts; a write under way keeps its own.
void RemoveAbandonedTemporaries(const std::filesystem::path& folder,
                                const std::function<bool(const std::string& name)>& isOurs);

}  // namespace tovik
