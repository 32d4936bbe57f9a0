// Small files of one account each, sealed with the accounts key and bound
// to what they belong to (file_binding.h), written whole or not at all, and
// named after a hash of the account's address so that the address cannot be
// read from the name.
#pragma once

#include <cstddef>
#include <string>

#include "file_binding.h"
#include "tovik_protect.h"

namespace tovik {

// `folder`/`prefix`<hash of the address>.dat.
std::string AccountFilePath(const std::string& folder, const std::string& prefix, const std::string& email);

enum class TSealedRead {
    Opened,
    OpenedOldForm,  // sealed before files were bound, and read as the account's: write it again bound
    Missing,        // no such file
    NoKey,          // the key could not be had: the file may be fine
    Unreadable,     // too large, not sealed, or it does not open under the key
    OtherAccount,   // bound to another account, or another kind of file
    Older,          // older than the generation the accounts file records
};

// Only sealed bytes are read: a plain document would be one anybody wrote.
// A file sealed before files were bound is read only while no generation is
// recorded for its kind, that is, until the account's first bound file.
TSealedRead ReadSealedFile(TProtector& protector, const std::string& path, size_t maxBytes,
                           const TFileBinding& expected, std::string& text);

// What WriteSealedFile writes: `text` sealed and bound to `binding`.
std::string SealedFileBytes(const TSealer& sealer, const TFileBinding& binding, const std::string& text);

// Seals `text` bound to `binding` and replaces the file with it (0600),
// making `folder` (private) when needed. False when it could not be sealed
// or written: the old file stays, and `problem` says why.
bool WriteSealedFile(TProtector& protector, const std::string& folder, const std::string& path,
                     const TFileBinding& binding, const std::string& text, std::string* problem = nullptr);

// Removes what killed writes left in `folder` of the files AccountFilePath
// names with `prefix`.
void RemoveAbandonedAccountTemporaries(const std::string& folder, const std::string& prefix);

// True when no file is left at `path`.
bool RemoveFile(const std::string& path);
// Renames the file to `path` + `suffix`, or + `suffix` + "-2", "-3", ...
// where that name is taken: an earlier copy set aside is never replaced.
// True when moved.
bool MoveFileAside(const std::string& path, const std::string& suffix);
// Removes `path` + `suffix` and every numbered copy beside it.
void RemoveFilesAside(const std::string& path, const std::string& suffix);

}  // namespace tovik
