// The sealing key kept in the operating system's secret store (Secret
// Service on Linux, Keychain on macOS, Credential Manager on Windows).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "tovik_protect.h"

namespace tovik {

// Starts reading the key from the Secret Service on a thread of its own,
// where the keychain library keeps it there: call before PrefetchAccountsKey,
// as early as the program can (before the application object where nothing
// changes the environment meanwhile), so that the round trips overlap Qt's
// start. The
// request PrefetchAccountsKey starts takes its answer, and asks the keychain
// library itself when it brought no key (none stored, a locked keyring, any
// failure).
void ReadAccountsKeyEarly();
// Starts asking the secret store for the key in the background, so that the
// round trips overlap with building the windows; the first GetKey of a
// TKeychainProtector uses the answer. A key the store does not have is made
// and stored there, under the exclusive lock of the file at `lockPath` (the
// accounts file's). Needs the application object.
void PrefetchAccountsKey(const std::string& lockPath);
// Waits until the request PrefetchAccountsKey started has answered.
void AwaitPrefetchedKey();
// No request to the secret store is out.
bool KeyringAnswered();
// From now on the application's thread never waits for the secret store: a
// protector that has no key yet asks for it on another thread and goes on
// without it, and tells (TProtector::OnKeyCame) once the key has come.
void NeverWaitForTheKeyring(const std::string& lockPath);

enum class TKeyringEvent {
    Asking,   // a request to the secret store went out
    KeyCame,  // it answered with the key
    NoKey,    // it answered without one (locked, refused, unreachable)
};

// Hears, on the application's thread, whenever a request to the secret
// store starts or answers, for as long as it lives.
class TKeyringWatch {
public:
    explicit TKeyringWatch(std::function<void(TKeyringEvent event)> listener);
    ~TKeyringWatch();
    TKeyringWatch(const TKeyringWatch&) = delete;
    TKeyringWatch& operator=(const TKeyringWatch&) = delete;

private:
    int Id_;
};

class TKeychainProtector : public TProtector {
public:
    TKeychainProtector();
    ~TKeychainProtector() override;

    bool ForgetKey() override;

protected:
    // Read once per run and cached. A new key is made only when the secret
    // store, asked again under the accounts file's lock, still says there is
    // no entry; any other failure gives false. On the application's thread
    // after NeverWaitForTheKeyring, a key that has not come yet gives false
    // at once.
    bool GetKey(Key& key) override;

private:
    std::optional<Key> Cached_;
    std::atomic<bool> WentWithout_ = false;  // a use found no key: it hears when one comes
    std::optional<TKeyringWatch> Watch_;
};

}  // namespace tovik
