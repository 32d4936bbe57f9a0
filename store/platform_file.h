// What the private files need from the operating system, one unit per
// platform: a file replaced whole with the user's access alone, an exclusive
// lock held between programs, a folder private to the user, and local time.
// Plain C++ so that each unit builds and is tested on its own platform.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace tovik::platform {

// The path in UTF-8, for messages.
std::string PathText(const std::filesystem::path& path);

// Writes `bytes` to a new temporary file beside `path` that only this user
// can open, flushes it to disk and puts it in place of `path` in one step: a
// crash or a full disk leaves the old file or the new one, never a torn one.
// The temporary is named after the file, a dot and six letters or digits;
// while the write lasts it is held, so that RemoveIfAbandoned leaves it.
// Throws std::runtime_error "`what` path: reason"; the old file then stays.
void ReplaceWhole(const std::filesystem::path& path, const std::string& bytes, const std::string& what);

// Removes `path`, a temporary of ReplaceWhole's, when no write holds it any
// more: one left by a program that was killed. True when it was removed.
bool RemoveIfAbandoned(const std::filesystem::path& path);

// Makes an existing folder private to this user; a failure is ignored, as
// the files in it are private themselves.
void MakeOwnerOnly(const std::filesystem::path& folder);

// An exclusive lock on the file at `path` (made, private, when missing),
// held for the object's lifetime against every other program that takes
// it. Waits while another holds it. Throws std::runtime_error "`what` path:
// reason".
class TExclusiveFileLock {
public:
    TExclusiveFileLock(const std::filesystem::path& path, const std::string& what);
    // The lock when no other holds it now, else none; throws as above.
    static std::unique_ptr<TExclusiveFileLock> TryTake(const std::filesystem::path& path, const std::string& what);
    ~TExclusiveFileLock();
    TExclusiveFileLock(const TExclusiveFileLock&) = delete;
    TExclusiveFileLock& operator=(const TExclusiveFileLock&) = delete;

private:
    explicit TExclusiveFileLock(std::intptr_t handle) : Handle_(handle) {}

    std::intptr_t Handle_;  // the open lock file: a descriptor, or a Windows handle
};

// `time` in the local time zone, through std::strftime's `format`.
std::string LocalTimeText(std::time_t time, const char* format);

}  // namespace tovik::platform
