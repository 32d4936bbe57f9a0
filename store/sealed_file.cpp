/*
 * Keeps one account's text in a sealed file whose header names the kind, the user and a
 * generation. Writing builds that header, seals it with the text and replaces the file whole;
 * reading tells the two forms apart by their first four bytes, opens the seal, and only then
 * compares the header with the binding the caller expects. The caller supplies the generation on
 * both sides, as nothing here counts it up. The remaining functions name, sweep, remove and set
 * aside such files.
 */
#include "sealed_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include <sodium.h>

#include "private_file.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldMagic = "TVK1";  // sealed before files were bound
constexpr const char* kBoundMagic = "TVK2";
// Both magics must have this length, since the header's offsets are counted from it.
constexpr size_t kMagicSize = 4;
// The magic, the kind, the user id and the generation, little-endian.
constexpr size_t kHeaderSize = kMagicSize + 1 + 4 + 8;

// False when the file cannot be read or holds more than `maxBytes`.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[8192];
    // The last, partly filled read sets the fail state but still has bytes to keep: 10000 bytes
    // come as 8192, then 1808, and the next read gets none and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxBytes) return false;
    }
    // Reaching the end sets eof and fail as well, so only bad tells of a real read error.
    return !in.bad();
}

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00.
void AppendLittleEndian(uint64_t value, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

uint64_t LittleEndianAt(const std::string& bytes, size_t at, size_t size) {
    uint64_t value = 0;
    // Without the unsigned char step a byte of 0x80 or more could be sign-extended and overwrite
    // the higher bytes of the value.
    for (size_t i = 0; i < size; ++i) value |= uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return value;
}

std::string HeaderOf(const TFileBinding& binding) {
    std::string header(kBoundMagic, kMagicSize);
    header += static_cast<char>(binding.Kind);
    // Passing through uint32_t keeps a negative id to its four bytes: -1 is written as ff ff ff
    // ff, and BindingIn turns it back into -1.
    AppendLittleEndian(static_cast<uint32_t>(binding.UserId), 4, header);
    AppendLittleEndian(binding.Generation, 8, header);
    return header;
}

// Needs at least kHeaderSize bytes, which OpenBound checks first. The offsets mirror HeaderOf:
// kind at 4, user id at 5 to 8, generation at 9 to 16.
TFileBinding BindingIn(const std::string& bytes) {
    TFileBinding binding;
    binding.Kind = static_cast<TFileKind>(bytes[kMagicSize]);
    binding.UserId = static_cast<int32_t>(static_cast<uint32_t>(LittleEndianAt(bytes, kMagicSize + 1, 4)));
    binding.Generation = LittleEndianAt(bytes, kMagicSize + 5, 8);
    return binding;
}

// `opened` is what success is reported as, so that both forms of file can share this mapping.
TSealedRead FromUnseal(TUnsealResult result, TSealedRead opened) {
    switch (result) {
        case TUnsealResult::Opened:
            return opened;
        case TUnsealResult::NoKey:
            return TSealedRead::NoKey;
        case TUnsealResult::Unreadable:
            break;
    }
    return TSealedRead::Unreadable;
}

TSealedRead OpenBound(TProtector& protector, const std::string& bytes, const TFileBinding& expected,
                      std::string& text) {
    if (bytes.size() < kHeaderSize) return TSealedRead::Unreadable;
    const TSealedRead read = FromUnseal(protector.OpenWithHeader(bytes, kHeaderSize, text), TSealedRead::Opened);
    if (read != TSealedRead::Opened) return read;
    // The header opened with the text, so it is what the writer put there.
    const TFileBinding found = BindingIn(bytes);
    TSealedRead refused = TSealedRead::Opened;
    if (found.Kind != expected.Kind || found.UserId != expected.UserId)
        refused = TSealedRead::OtherAccount;
    else if (found.Generation < expected.Generation)
        refused = TSealedRead::Older;
    // The text has already been opened by now, so it is emptied to keep a refused file's contents
    // from the caller.
    if (refused != TSealedRead::Opened) text.clear();
    return refused;
}

}  // namespace

// The address is hashed byte for byte, so a different spelling or letter case gives another file.
// The 16 hash bytes make 32 hex letters, the count RemoveAbandonedAccountTemporaries looks for.
std::string AccountFilePath(const std::string& folder, const std::string& prefix, const std::string& email) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(email.data()), email.size(), nullptr,
                       0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return folder + "/" + prefix + hex + ".dat";
}

TSealedRead ReadSealedFile(TProtector& protector, const std::string& path, size_t maxBytes,
                           const TFileBinding& expected, std::string& text) {
    text.clear();
    std::error_code error;
    // The link itself is examined, so one that points nowhere is not Missing but goes on to be
    // Unreadable.
    if (!fs::exists(fs::symlink_status(path, error))) return TSealedRead::Missing;
    std::string bytes;
    // The type is checked before opening, because opening something like a FIFO could block.
    if (!fs::is_regular_file(path, error) || !ReadSmallFile(path, maxBytes, bytes)) return TSealedRead::Unreadable;
    if (bytes.rfind(kBoundMagic, 0) == 0) return OpenBound(protector, bytes, expected, text);
    if (bytes.rfind(kOldMagic, 0) != 0) return TSealedRead::Unreadable;
    // Once the account has a bound file of the kind, one of the old form is
    // an old copy.
    if (expected.Generation != 0) return TSealedRead::Older;
    return FromUnseal(protector.Unseal(bytes, text), TSealedRead::OpenedOldForm);
}

std::string SealedFileBytes(const TSealer& sealer, const TFileBinding& binding, const std::string& text) {
    return sealer.SealWithHeader(HeaderOf(binding), text);
}

bool WriteSealedFile(TProtector& protector, const std::string& folder, const std::string& path,
                     const TFileBinding& binding, const std::string& text, std::string* problem) {
    // Asked for before anything on disk is touched: without a key, neither the folder nor the old
    // file changes.
    const auto sealer = protector.Sealer();
    if (!sealer) {
        if (problem) *problem = "the key could not be had from the keyring";
        return false;
    }
    try {
        MakeFolder(folder);
        WriteAtomically(path, SealedFileBytes(*sealer, binding, text), "Could not write");
    } catch (const std::exception& failure) {
        if (problem) *problem = failure.what();
        return false;
    }
    return true;
}

void RemoveAbandonedAccountTemporaries(const std::string& folder, const std::string& prefix) {
    constexpr size_t kHashLetters = 32;
    RemoveAbandonedTemporaries(folder, [&prefix](const std::string& name) {
        const std::string suffix = ".dat";
        // The length is compared first, which keeps the hash range below inside the name. For a
        // prefix of 5 letters it must be 5 + 32 + 4 = 41.
        if (name.size() != prefix.size() + kHashLetters + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        const auto hash = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
        return std::all_of(hash, hash + kHashLetters, [](unsigned char c) { return std::isxdigit(c); });
    });
}

bool RemoveFile(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
    // Judged by what is there afterwards, so a file that was already gone counts as removed.
    return !fs::exists(fs::symlink_status(path, error));
}

namespace {

constexpr int kMostCopiesAside = 100;

// The first copy has no number: "a.dat" with ".old" gives "a.dat.old", then "a.dat.old-2".
std::string AsideName(const std::string& path, const std::string& suffix, int number) {
    std::string name = path + suffix;
    if (number > 1) {
        name += '-';
        name += std::to_string(number);
    }
    return name;
}

}  // namespace

bool MoveFileAside(const std::string& path, const std::string& suffix) {
    std::error_code error;
    for (int number = 1; number <= kMostCopiesAside; ++number) {
        const std::string aside = AsideName(path, suffix, number);
        // Checked because a rename may replace an existing file; a dangling link also counts as
        // taken.
        if (fs::exists(fs::symlink_status(aside, error))) continue;
        fs::rename(path, aside, error);
        // A failed rename ends the search, and further numbers are not tried.
        return !error;
    }
    return false;
}

void RemoveFilesAside(const std::string& path, const std::string& suffix) {
    // Goes through all the numbers instead of stopping at the first free one, since there may be
    // gaps between the copies.
    for (int number = 1; number <= kMostCopiesAside; ++number) RemoveFile(AsideName(path, suffix, number));
}

}  // namespace tovik
