// The list window's reminders for the run: the notifier, the schedule fed
// by every good load, the background refresh that keeps the list (and so
// the schedule) current, and the two choices in the tray and header menus.
#pragma once

#include <chrono>

#include <QDBusConnection>

#include "background_refresh.h"
#include "notifier.h"
#include "pace.h"
#include "program_options.h"
#include "reminders.h"

namespace tovik {

class TfrmMain;

struct TReminderSet {
    // Notices go through the notification service on `bus`; the list
    // refreshes by itself every `refresh`.
    TReminderSet(TfrmMain& list, QDBusConnection bus, std::chrono::milliseconds refresh = TPace().BackgroundRefresh);
    ~TReminderSet();
    TReminderSet(const TReminderSet&) = delete;
    TReminderSet& operator=(const TReminderSet&) = delete;

    TfrmMain& List;
    TNotifier Notifier;
    TReminders Reminders;
    TProgramOptions Options;
    TBackgroundRefresh Refresh;
};

}  // namespace tovik
