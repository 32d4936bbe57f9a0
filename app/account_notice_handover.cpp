/*
 * Holds one text for the windows to show: what the store's reads and a window's account writes
 * come to passes through Keep, and ForWindows hands out the callbacks that take that text or
 * replace it.
 */
#include "account_notice_handover.h"

#include <utility>

namespace tovik {

TAccountNoticeHandover::TAccountNoticeHandover(TAccountStore& store) : Store_(store), LastRead_(store.LastRead()) {
    Keep(AccountsReadNotice(LastRead_));
    Store_.OnRead([this](const TAccountsRead& read) { Heard(read); });
}

TAccountNoticeHandover::~TAccountNoticeHandover() {
    // The handler captures this object, so the store must not keep it any longer.
    Store_.OnRead({});
}

TAccountNotices TAccountNoticeHandover::ForWindows() {
    return {[this] { return std::exchange(Pending_, std::string()); },
            [this](const TAccountsWrite& write) { Keep(UnrememberedNotice(write)); }};
}

// Every change reads the file again: a key that stays missing is told once.
void TAccountNoticeHandover::Heard(const TAccountsRead& read) {
    if (read.Kind == LastRead_.Kind && read.AsidePath == LastRead_.AsidePath) return;
    LastRead_ = read;
    Keep(AccountsReadNotice(read));
}

void TAccountNoticeHandover::Keep(std::string notice) {
    // An empty notice leaves one still unseen in place.
    if (!notice.empty()) Pending_ = std::move(notice);
}

}  // namespace tovik
