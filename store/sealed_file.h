// Small files of one account each, sealed with the accounts key and written
// whole or not at all, named after a hash of the account's address so that
// the address cannot be read from the name.
#pragma once

#include <cstddef>
#include <string>

#include "tovik_protect.h"

namespace tovik {

// `folder`/`prefix`<hash of the address>.dat.
std::string AccountFilePath(const std::string& folder, const std::string& prefix, const std::string& email);

enum class TSealedRead {
    Opened,
    Missing,     // no such file
    Unreadable,  // too large, not sealed, or it does not open under the key
    NoKey,       // sealed, but the key could not be had now: the file may be fine
};

// Only sealed bytes are read: a plain document would be one anybody wrote.
TSealedRead ReadSealedFile(TProtector& protector, const std::string& path, size_t maxBytes, std::string& text);

// Seals `text` and replaces the file with it (0600), making `folder`
// (private) when needed. False when it could not be sealed or written: the
// old file stays.
bool WriteSealedFile(TProtector& protector, const std::string& folder, const std::string& path,
                     const std::string& text);

// True when no file is left at `path`.
bool RemoveFile(const std::string& path);
// Renames the file to `path` + `suffix`, or + `suffix` + "-2", "-3", ...
// where that name is taken: an earlier copy set aside is never replaced.
// True when moved.
bool MoveFileAside(const std::string& path, const std::string& suffix);
// Removes `path` + `suffix` and every numbered copy beside it.
void RemoveFilesAside(const std::string& path, const std::string& suffix);

}  // namespace tovik
