// What the user is told about the accounts file: the words for the account
// store's outcomes, all made here, and the windows' end of the hand-over
// that tells each of them once.
#pragma once

#include <functional>
#include <string>

#include "tovik_store.h"

namespace tovik {

// The notice for a read of the accounts file; empty when it opened.
std::string AccountsReadNotice(const TAccountsRead& read);
// Why a change did not reach the file, in a few words; empty when it did.
std::string AccountsWriteProblem(const TAccountsWrite& write);
// The notice for a sign-in whose account could not be remembered.
std::string UnrememberedNotice(const TAccountsWrite& write);

// The windows' end of the hand-over: whoever owns the windows fills in both
// parts; a window without them tells nothing and keeps nothing.
struct TAccountNotices {
    // The notice to show now, handed over once; empty when there is none.
    std::function<std::string()> Take;
    // A sign-in went through, but its account could not be remembered.
    std::function<void(const TAccountsWrite&)> Unremembered;

    std::string TakeNotice() const { return Take ? Take() : std::string(); }
    void TellUnremembered(const TAccountsWrite& write) const {
        if (Unremembered) Unremembered(write);
    }
};

}  // namespace tovik
