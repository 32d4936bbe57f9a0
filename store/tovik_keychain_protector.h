// The sealing key kept in the operating system's secret store (Secret
// Service on Linux, Keychain on macOS, Credential Manager on Windows).
#pragma once

#include <optional>

#include "tovik_protect.h"

namespace tovik {

// Starts reading the key from the secret store in the background, so that
// the round trips overlap with building the windows; the first GetKey of a
// TKeychainProtector uses what it read. Needs the application object.
void PrefetchAccountsKey();
// Waits until the read PrefetchAccountsKey started has answered.
void AwaitPrefetchedKey();
// The read PrefetchAccountsKey started has answered (or none was started).
bool PrefetchedKeyAnswered();

class TKeychainProtector : public TProtector {
public:
    ~TKeychainProtector() override;

    bool ForgetKey() override;

protected:
    // Read once per run and cached. A new key is made only when the secret
    // store, asked again at that moment, still says there is no entry (the
    // caller holds the accounts file's lock, so no other program makes one
    // meanwhile); any other failure gives false.
    bool GetKey(Key& key) override;

private:
    std::optional<Key> Cached_;
};

}  // namespace tovik
