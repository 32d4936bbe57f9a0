// The accounts key read straight from the desktop's Secret Service, as the
// keychain library stores it there, without that library: it needs the
// application object, and this read can run on a thread of its own while
// Qt starts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QByteArray>

namespace tovik {

// Whether the keychain library surely keeps its entries in the Secret
// Service here, judged by the desktop as it judges; false wherever it may
// choose another store: KDE's wallet, a store named for it, or libsecret's
// own file (in a sandbox, or when told to use it).
bool KeychainLibraryUsesSecretService();

// The binary entry `entry` of `service` when an unlocked one of exactly
// `size` bytes is there. Nothing in every other case (no service, no such
// entry, a locked or a text entry, a call the service has not answered
// within a second, anything unexpected): the keychain library's own reading
// then decides, prompting to unlock if need be. This read never asks to
// unlock.
std::optional<QByteArray> ReadSecretServiceEntry(const std::string& service, const std::string& entry, size_t size);

}  // namespace tovik
