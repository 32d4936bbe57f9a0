// Reminders: a desktop notice when an open item falls due while the program
// runs, with "Done" and "Snooze a day" on it. Each item and due time is
// announced once per run; items already overdue at start share one notice.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTimer>

#include "tovik_models.h"

namespace tovik {

class TNotifier;

// What a notice's buttons do, in the list window, for the item of the
// account (by its user) whose list the notice came from.
struct TReminderActions {
    std::function<void(int32_t account, int32_t id)> Complete;
    std::function<void(int32_t account, int32_t id)> SnoozeDay;
    // The list window, with that item's card focused; brought forward with the notice's activation token.
    std::function<void(int32_t account, int32_t id, const QString& activationToken)> ShowItem;
    std::function<void(const QString& activationToken)> ShowList;
};

class TReminders {
public:
    TReminders(TNotifier& notifier, TReminderActions actions);

    // Off: nothing is announced, and what falls due meanwhile is not
    // announced later either.
    void SetEnabled(bool on);

    // The open items of each good load of an account's list; the first one
    // of each account is the state when it became the shown one, whose
    // overdue items share one notice.
    void ListLoaded(int32_t account, const TTodoItems& items);

    // The service's due time as a moment, invalid when it has none or it
    // cannot be read.
    static QDateTime DueMoment(const std::string& dueAt);

private:
    struct TDueItem {
        int32_t Id = 0;
        std::string DueAt;
        QString Title;
        QDateTime Due;
    };
    void AnnounceDue();
    void AnnounceOverdue(const std::vector<TDueItem>& overdue);
    void AnnounceOne(const TDueItem& item);
    void Schedule();

    TNotifier& Notifier_;
    TReminderActions Actions_;
    bool Enabled_ = true;
    bool Started_ = false;
    int32_t Account_ = 0;  // whose list the items are
    std::vector<TDueItem> Items_;
    std::set<std::pair<int32_t, std::string>> Announced_;
    QTimer Timer_;
};

}  // namespace tovik
