// Seals the accounts document so that only this user on this machine can
// read it: "TVK1", a 24-byte nonce, then XSalsa20-Poly1305 of the text under
// a 32-byte key that a subclass provides. Other files are sealed with a
// header that says what they belong to: the header, a 24-byte nonce, then
// XChaCha20-Poly1305 of the text with the header as associated data, under a
// key derived from the same one for files alone.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tovik {

// Why bytes did or did not open.
enum class TUnsealResult {
    Opened,
    NoKey,       // the key could not be had: the bytes may be fine
    Unreadable,  // neither a sealed document that opens under the key nor a plain one
};

// A copy of the key that seals text on any thread; zeroed when it goes.
class TSealer {
public:
    using Key = std::array<unsigned char, 32>;
    explicit TSealer(const Key& key) : Key_(key) {}
    ~TSealer();
    TSealer(const TSealer&) = delete;
    TSealer& operator=(const TSealer&) = delete;

    std::string Seal(const std::string& text) const;
    // `header`, then the text sealed with `header` authenticated alongside.
    std::string SealWithHeader(const std::string& header, const std::string& text) const;

private:
    Key Key_;
};

class TProtector {
public:
    static constexpr size_t KeySize = 32;
    using Key = TSealer::Key;

    virtual ~TProtector() = default;

    // False when no key can be had; `bytes` is then left empty.
    bool Encrypt(const std::string& text, std::string& bytes);
    // The key, got as Encrypt gets it (on the calling thread), for sealing
    // elsewhere; null when no key can be had.
    std::shared_ptr<const TSealer> Sealer();
    // Accepts sealed bytes and, for files written before sealing, the plain
    // document text (first non-blank byte "{"). False for anything else,
    // including sealed bytes that fail to open.
    bool Decrypt(const std::string& bytes, std::string& text) { return Unseal(bytes, text) == TUnsealResult::Opened; }
    // Decrypt, telling a missing key from bytes that will never open.
    TUnsealResult Unseal(const std::string& bytes, std::string& text);
    // Opens what SealWithHeader made of a header of `headerSize` bytes;
    // Unreadable when the header or the text was changed.
    TUnsealResult OpenWithHeader(const std::string& bytes, size_t headerSize, std::string& text);

    // Drops a key kept from an earlier read, so that the next use asks for
    // it again; false when there was none to drop.
    virtual bool ForgetKey() { return false; }

    // Hears, on the application's thread, that a key which could not be had
    // before has come: what was left unopened or unsealed for want of it can
    // be tried again. An empty one stops.
    void OnKeyCame(std::function<void()> listener) { KeyCame_ = std::move(listener); }

protected:
    virtual bool GetKey(Key& key) = 0;
    void TellKeyCame() const {
        if (KeyCame_) KeyCame_();
    }

private:
    std::function<void()> KeyCame_;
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
