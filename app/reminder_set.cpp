#include "reminder_set.h"

#include "main_form.h"
#include "tovik_dock.h"
#include "tovik_settings.h"

namespace tovik {

namespace {

TReminderActions ActionsOf(TfrmMain& list) {
    return {[&list](int32_t id) { list.CompleteItem(id); }, [&list](int32_t id) { list.SnoozeItem(id, "1d"); },
            [&list](int32_t id) { list.ShowItem(id); }, [&list] { list.AwayShowList(); }};
}

}  // namespace

TReminderSet::TReminderSet(TfrmMain& list, QDBusConnection bus)
    : List(list),
      Notifier(std::move(bus), &ShowTrayMessage),
      Reminders(Notifier, ActionsOf(list)),
      Options([this](bool on) { Reminders.SetEnabled(on); }, [&list](const QString& error) { list.Say(error, true); }),
      Refresh(list, [&list] { list.RefreshInBackground(); }) {
    Reminders.SetEnabled(RemindersOn());
    list.SetListWatcher([this](const TTodoItems& items) {
        Reminders.ListLoaded(items);
        Refresh.Loaded();
    });
    SetDockExtras(Options.Actions());
    list.AddHeaderActions(Options.Actions());
}

TReminderSet::~TReminderSet() {
    List.SetListWatcher({});
    SetDockExtras({});
}

}  // namespace tovik
