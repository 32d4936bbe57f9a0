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

// Whether the keychain library keeps its entries in the Secret Service
// here, judged as it judges by the desktop and its own override; false
// where it may choose another store (KDE's wallet).
bool KeychainLibraryUsesSecretService();

// The binary entry `entry` of `service` when an unlocked one of exactly
// `size` bytes is there. Nothing in every other case (no service, no such
// entry, a locked or a text entry, anything unexpected): the keychain
// library's own reading then decides, prompting to unlock if need be. This
// read never prompts.
std::optional<QByteArray> ReadSecretServiceEntry(const std::string& service, const std::string& entry, size_t size);

}  // namespace tovik
