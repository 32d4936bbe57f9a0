#include "tovik_protect.h"

#include <sodium.h>

namespace tovik {

namespace {

constexpr char kMagic[] = "TVK1";
constexpr size_t kMagicSize = 4;

static_assert(TProtector::KeySize == crypto_secretbox_KEYBYTES);

// Zeroes the key copy when it leaves scope.
struct KeyGuard {
    TProtector::Key& key;
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

bool LooksLikeDocument(const std::string& bytes) {
    for (unsigned char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{';
    }
    return false;
}

}  // namespace

TSealer::~TSealer() {
    sodium_memzero(Key_.data(), Key_.size());
}

std::string TSealer::Seal(const std::string& text) const {
    std::string sealed(kMagicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::copy(kMagic, kMagic + kMagicSize, sealed.begin());
    unsigned char* nonce = out + kMagicSize;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), nonce, Key_.data());
    return sealed;
}

std::shared_ptr<const TSealer> TProtector::Sealer() {
    if (sodium_init() < 0) return nullptr;
    Key key{};
    KeyGuard guard{key};
    if (!GetKey(key)) return nullptr;
    return std::make_shared<const TSealer>(key);
}

bool TProtector::Encrypt(const std::string& text, std::string& bytes) {
    bytes.clear();
    const auto sealer = Sealer();
    if (!sealer) return false;
    bytes = sealer->Seal(text);
    return true;
}

TUnsealResult TProtector::Unseal(const std::string& bytes, std::string& text) {
    text.clear();
    if (bytes.compare(0, kMagicSize, kMagic) != 0) {
        if (!LooksLikeDocument(bytes)) return TUnsealResult::Unreadable;
        text = bytes;
        return TUnsealResult::Opened;
    }
    constexpr size_t header = kMagicSize + crypto_secretbox_NONCEBYTES;
    if (bytes.size() < header + crypto_secretbox_MACBYTES) return TUnsealResult::Unreadable;
    Key key{};
    KeyGuard guard{key};
    if (sodium_init() < 0 || !GetKey(key)) return TUnsealResult::NoKey;

    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string plain(bytes.size() - header - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + header, bytes.size() - header,
                                   in + kMagicSize, key.data()) != 0)
        return TUnsealResult::Unreadable;
    text = std::move(plain);
    return TUnsealResult::Opened;
}

TFixedKeyProtector::~TFixedKeyProtector() {
    sodium_memzero(Key_.data(), Key_.size());
}

bool TFixedKeyProtector::GetKey(Key& key) {
    key = Key_;
    return true;
}

}  // namespace tovik
