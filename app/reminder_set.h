// The list window's reminders for the run: the notifier, the schedule fed
// by every good load, and the two choices in the tray and header menus.
#pragma once

#include <QDBusConnection>

#include "notifier.h"
#include "program_options.h"
#include "reminders.h"

namespace tovik {

class TfrmMain;

struct TReminderSet {
    // Notices go through the notification service on `bus`.
    TReminderSet(TfrmMain& list, QDBusConnection bus);
    ~TReminderSet();
    TReminderSet(const TReminderSet&) = delete;
    TReminderSet& operator=(const TReminderSet&) = delete;

    TNotifier Notifier;
    TReminders Reminders;
    TProgramOptions Options;
};

}  // namespace tovik
