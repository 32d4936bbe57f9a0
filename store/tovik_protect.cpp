/*
 * Seals and opens text with libsodium in two layouts. Seal and Unseal handle the accounts
 * document, marked by a fixed prefix and sealed under the key itself. SealWithHeader and
 * OpenWithHeader handle files whose header stays readable but is authenticated, under a key
 * derived from that one. Keys come from GetKey of a subclass, and Sealer hands a copy to a TSealer
 * that can then work without the protector. Local key copies are paired with a KeyGuard, so each
 * return path wipes them.
 */
#include "tovik_protect.h"

#include <sodium.h>

namespace tovik {

namespace {

constexpr char kMagic[] = "TVK1";
// Leaves out the terminating zero of kMagic, which is not part of the file.
constexpr size_t kMagicSize = 4;

// libsodium takes keys as bare pointers and reads its own fixed length, so a size mismatch has to
// stop the build.
static_assert(TProtector::KeySize == crypto_secretbox_KEYBYTES);
static_assert(TProtector::KeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

constexpr size_t kFileNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kFileTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The id and the context both go into the derived key: changing either makes files already sealed
// with a header impossible to open.
constexpr uint64_t kFileKeyId = 1;
constexpr char kFileKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "TovikFil";

// Zeroes the key copy when it leaves scope.
struct KeyGuard {
    // A reference, so the guard is declared after the key it wipes and is destroyed before it.
    TProtector::Key& key;
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

// The key for files other than the accounts file, derived from the accounts key.
void DeriveFileKey(const TProtector::Key& key, TProtector::Key& fileKey) {
    // The derivation is deterministic, which lets OpenWithHeader arrive at the key SealWithHeader
    // used without storing it.
    crypto_kdf_derive_from_key(fileKey.data(), fileKey.size(), kFileKeyId, kFileKeyContext, key.data());
}

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

bool LooksLikeDocument(const std::string& bytes) {
    for (unsigned char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{';
    }
    // Empty or all-blank bytes are no document.
    return false;
}

}  // namespace

TSealer::~TSealer() {
    sodium_memzero(Key_.data(), Key_.size());
}

std::string TSealer::Seal(const std::string& text) const {
    // Prefix, nonce and tag add 4 + 24 + 16 bytes, so a text of 5 bytes seals to 49.
    std::string sealed(kMagicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    std::copy(kMagic, kMagic + kMagicSize, sealed.begin());
    unsigned char* nonce = out + kMagicSize;
    // A nonce must not repeat under one key, so each call draws a new one; it is stored
    // unencrypted because opening needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), nonce, Key_.data());
    return sealed;
}

std::string TSealer::SealWithHeader(const std::string& header, const std::string& text) const {
    Key fileKey{};
    KeyGuard guard{fileKey};
    DeriveFileKey(Key_, fileKey);
    std::string sealed = header;
    sealed.resize(header.size() + kFileNonceSize + text.size() + kFileTagSize);
    // Taken after the resize, which may move the buffer.
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data()) + header.size();
    randombytes_buf(nonce, kFileNonceSize);
    // The ciphertext is followed by its tag, filling exactly the space reserved above; the length
    // output is therefore not needed.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kFileNonceSize, nullptr, Bytes(text), text.size(), Bytes(header),
                                               header.size(), nullptr, nonce, fileKey.data());
    return sealed;
}

std::shared_ptr<const TSealer> TProtector::Sealer() {
    // sodium_init returns 1 when it has already run, so only a negative value is a failure. Seal
    // and SealWithHeader do not call it themselves.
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
    // Bytes without the prefix are decided here without asking for a key, so a plain document
    // opens even when none can be had.
    if (bytes.compare(0, kMagicSize, kMagic) != 0) {
        if (!LooksLikeDocument(bytes)) return TUnsealResult::Unreadable;
        text = bytes;
        return TUnsealResult::Opened;
    }
    constexpr size_t header = kMagicSize + crypto_secretbox_NONCEBYTES;
    // Fewer than 44 bytes cannot hold prefix, nonce and tag. The check also keeps the subtraction
    // for the plain size below from wrapping; exactly 44 bytes is a sealed empty text.
    if (bytes.size() < header + crypto_secretbox_MACBYTES) return TUnsealResult::Unreadable;
    Key key{};
    KeyGuard guard{key};
    if (sodium_init() < 0 || !GetKey(key)) return TUnsealResult::NoKey;

    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string plain(bytes.size() - header - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + header, bytes.size() - header,
                                   in + kMagicSize, key.data()) != 0)
        return TUnsealResult::Unreadable;
    // Handed over only once the tag has been verified, so a failed open leaves the caller's text
    // empty.
    text = std::move(plain);
    return TUnsealResult::Opened;
}

TUnsealResult TProtector::OpenWithHeader(const std::string& bytes, size_t headerSize, std::string& text) {
    text.clear();
    const size_t sealedFrom = headerSize + kFileNonceSize;
    // For a header of 20 bytes the least size is 20 + 24 + 16 = 60. The header's content is not
    // looked at here; the caller must pass the length used when sealing.
    if (bytes.size() < sealedFrom + kFileTagSize) return TUnsealResult::Unreadable;
    Key key{};
    KeyGuard guard{key};
    if (sodium_init() < 0 || !GetKey(key)) return TUnsealResult::NoKey;
    Key fileKey{};
    KeyGuard fileGuard{fileKey};
    DeriveFileKey(key, fileKey);
    std::string plain(bytes.size() - sealedFrom - kFileTagSize, '\0');
    // The header is authenticated as it stands in the file, so one changed byte in it fails the
    // open even when the sealed text is intact.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), nullptr, nullptr,
                                                   Bytes(bytes) + sealedFrom, bytes.size() - sealedFrom, Bytes(bytes),
                                                   headerSize, Bytes(bytes) + headerSize, fileKey.data()) != 0)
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
