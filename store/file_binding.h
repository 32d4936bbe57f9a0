// What a sealed file other than the accounts file belongs to, authenticated
// with it: its kind, the account's user id, and a generation. The accounts
// file records, per account and kind, the generation its files have
// reached; a file under another account's name, or older than the recorded
// generation (a copy restored from a backup), does not open as the
// account's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tovik {

enum class TFileKind : unsigned char {
    Waiting = 'W',  // the changes waiting to be sent
    List = 'L',     // the last good list
};

struct TFileBinding {
    TFileKind Kind = TFileKind::Waiting;
    int32_t UserId = 0;
    uint64_t Generation = 0;
};

// The accounts file's side of it, which the store keeps.
class TFileBinder {
public:
    virtual ~TFileBinder() = default;

    // What a file of `kind` for the account with this address must carry to
    // be read: its user id (0 without such an account) and, at least, the
    // generation recorded for the kind.
    virtual TFileBinding Expected(TFileKind kind, const std::string& email) = 0;

    // Under the accounts file's lock: hands `write` the binding of the file
    // written next (the recorded generation plus one when `advance`, else at
    // least 1), and records that generation once `write` returns true.
    // Returns what `write` did.
    virtual bool WriteNext(TFileKind kind, const std::string& email, bool advance,
                           const std::function<bool(const TFileBinding&)>& write) = 0;
};

}  // namespace tovik
