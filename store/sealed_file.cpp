#include "sealed_file.h"

#include <filesystem>
#include <fstream>

#include <sodium.h>

#include "private_file.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSealedMagic = "TVK1";

// False when the file cannot be read or holds more than `maxBytes`.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > maxBytes) return false;
    }
    return !in.bad();
}

}  // namespace

std::string AccountFilePath(const std::string& folder, const std::string& prefix, const std::string& email) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(email.data()), email.size(), nullptr,
                       0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return folder + "/" + prefix + hex + ".dat";
}

TSealedRead ReadSealedFile(TProtector& protector, const std::string& path, size_t maxBytes, std::string& text) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return TSealedRead::Missing;
    std::string bytes;
    if (!fs::is_regular_file(path, error) || !ReadSmallFile(path, maxBytes, bytes)) return TSealedRead::Unreadable;
    if (bytes.rfind(kSealedMagic, 0) != 0) return TSealedRead::Unreadable;
    switch (protector.Unseal(bytes, text)) {
        case TUnsealResult::Opened:
            return TSealedRead::Opened;
        case TUnsealResult::NoKey:
            return TSealedRead::NoKey;
        case TUnsealResult::Unreadable:
            break;
    }
    return TSealedRead::Unreadable;
}

bool WriteSealedFile(TProtector& protector, const std::string& folder, const std::string& path,
                     const std::string& text) {
    std::string bytes;
    if (!protector.Encrypt(text, bytes)) return false;
    try {
        MakeFolder(folder);
        WriteAtomically(path, bytes, "Could not write");
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
    return !fs::exists(fs::symlink_status(path, error));
}

namespace {

constexpr int kMostCopiesAside = 100;

std::string AsideName(const std::string& path, const std::string& suffix, int number) {
    return path + suffix + (number > 1 ? "-" + std::to_string(number) : std::string());
}

}  // namespace

bool MoveFileAside(const std::string& path, const std::string& suffix) {
    std::error_code error;
    for (int number = 1; number <= kMostCopiesAside; ++number) {
        const std::string aside = AsideName(path, suffix, number);
        if (fs::exists(fs::symlink_status(aside, error))) continue;
        fs::rename(path, aside, error);
        return !error;
    }
    return false;
}

void RemoveFilesAside(const std::string& path, const std::string& suffix) {
    for (int number = 1; number <= kMostCopiesAside; ++number) RemoveFile(AsideName(path, suffix, number));
}

}  // namespace tovik
