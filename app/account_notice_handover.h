// What the user is told once about the accounts file, kept by start-up from
// when it happens until a window can show it: the sign-in window as it
// opens, else the list window after its next good load. What a read of the
// file came to comes from the store; a sign-in whose account could not be
// remembered, from the sign-in window. A newer notice replaces an older one;
// a read that comes to what the one before it came to tells nothing new.
#pragma once

#include <string>

#include "account_notices.h"
#include "tovik_store.h"

namespace tovik {

class TAccountNoticeHandover {
public:
    // Keeps what the store's first read came to, and hears every later one.
    explicit TAccountNoticeHandover(TAccountStore& store);
    ~TAccountNoticeHandover();
    TAccountNoticeHandover(const TAccountNoticeHandover&) = delete;
    TAccountNoticeHandover& operator=(const TAccountNoticeHandover&) = delete;

    // The windows' end; valid while this object lives.
    TAccountNotices ForWindows();

private:
    void Heard(const TAccountsRead& read);
    void Keep(std::string notice);

    TAccountStore& Store_;
    TAccountsRead LastRead_;
    std::string Pending_;
};

}  // namespace tovik
