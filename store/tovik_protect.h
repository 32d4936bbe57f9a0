// Seals the accounts document so that only this user on this machine can
// read it: "TVK1", a 24-byte nonce, then XSalsa20-Poly1305 of the text under
// a 32-byte key that a subclass provides.
#pragma once

#include <array>
#include <string>

namespace tovik {

class TProtector {
public:
    static constexpr size_t KeySize = 32;
    using Key = std::array<unsigned char, KeySize>;

    virtual ~TProtector() = default;

    // False when no key can be had; `bytes` is then left empty.
    bool Encrypt(const std::string& text, std::string& bytes);
    // Accepts sealed bytes and, for files written before sealing, the plain
    // document text (first non-blank byte "{"). False for anything else,
    // including sealed bytes that fail to open.
    bool Decrypt(const std::string& bytes, std::string& text);

protected:
    virtual bool GetKey(Key& key) = 0;
};

// A key held in memory; for tests and tools.
class TFixedKeyProtector : public TProtector {
public:
    explicit TFixedKeyProtector(const Key& key) : Key_(key) {}
    ~TFixedKeyProtector() override;

protected:
    bool GetKey(Key& key) override;

private:
    Key Key_;
};

}  // namespace tovik
