/*
 * Turns the outcome of reading or writing the accounts file into words for the user. An empty
 * string means there is nothing to tell, and UnrememberedNotice relies on that when it builds its
 * sentence from AccountsWriteProblem.
 */
#include "account_notices.h"

#include <filesystem>

namespace tovik {

std::string AccountsReadNotice(const TAccountsRead& read) {
    using EKind = TAccountsRead::EKind;
    switch (read.Kind) {
        case EKind::Opened:
            return {};
        case EKind::NoKey:
            return "The remembered accounts could not be opened: the secret store did not give their key.";
        case EKind::NotMovedAside:
            return "The remembered accounts could not be opened, and their file could not be moved aside.";
        case EKind::MovedAside:
            // Only the last part of the path is shown: /a/b/kept.bin reads as kept.bin.
            return "The remembered accounts could not be opened (another key, or a damaged file); the file was kept "
                   "as " +
                   std::filesystem::path(read.AsidePath).filename().string() + ". Sign in again.";
    }
    return {};
}

// The fixed texts start in lower case and have no full stop, since UnrememberedNotice puts them
// after a colon.
std::string AccountsWriteProblem(const TAccountsWrite& write) {
    using EKind = TAccountsWrite::EKind;
    switch (write.Kind) {
        case EKind::Written:
            return {};
        case EKind::FileLeftAlone:
            return "the remembered accounts could not be opened, so their file was left as it was";
        case EKind::NoKeyToSeal:
            return "the secret store did not give the key to seal them";
        case EKind::Failed:
            return write.Reason;
    }
    // Reached only by a Kind no case names; it then counts as written.
    return {};
}

std::string UnrememberedNotice(const TAccountsWrite& write) {
    const std::string problem = AccountsWriteProblem(write);
    return problem.empty() ? problem : "Signed in, but this account could not be remembered: " + problem;
}

}  // namespace tovik
