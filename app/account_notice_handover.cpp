#include "account_notice_handover.h"

#include <utility>

#include "tovik_store.h"

namespace tovik {

TAccountNoticeHandover::TAccountNoticeHandover(TAccountStore& store) : Store_(store) {
    Keep(AccountsReadNotice(Store_.LastRead()));
    Store_.OnRead([this](const TAccountsRead& read) { Keep(AccountsReadNotice(read)); });
}

TAccountNoticeHandover::~TAccountNoticeHandover() {
    Store_.OnRead({});
}

TAccountNotices TAccountNoticeHandover::ForWindows() {
    return {[this] { return std::exchange(Pending_, std::string()); },
            [this](const TAccountsWrite& write) { Keep(UnrememberedNotice(write)); }};
}

void TAccountNoticeHandover::Keep(std::string notice) {
    if (!notice.empty()) Pending_ = std::move(notice);
}

}  // namespace tovik
