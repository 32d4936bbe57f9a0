// Asks the user, one at a time, about the changes of the shown account that
// may not have been sent, and hands the answers to its session.
#pragma once

#include <set>
#include <string>

#include <QPointer>

#include "account_session.h"

class QWidget;

namespace tovik {

class TDoubtAsker {
public:
    explicit TDoubtAsker(QWidget& window) : Window_(window) {}

    // Asks about the first change of `session` in doubt not yet asked about
    // in this run, unless a question is open or the window is hidden.
    void Ask(TAccountSession* session);

private:
    QWidget& Window_;
    bool Asking_ = false;
    std::set<std::string> Asked_;  // answered "Ask later" in this run, or answered
};

}  // namespace tovik
