// The sealing key kept in the operating system's secret store (Secret
// Service on Linux, Keychain on macOS, Credential Manager on Windows).
#pragma once

#include <optional>

#include "tovik_protect.h"

namespace tovik {

class TKeychainProtector : public TProtector {
public:
    ~TKeychainProtector() override;

protected:
    // Read once per run and cached. A new key is made only when the secret
    // store says there is no entry; any other failure gives false.
    bool GetKey(Key& key) override;

private:
    std::optional<Key> Cached_;
};

}  // namespace tovik
