/*
 * Ties the list window to its reminders for as long as a TReminderSet lives. A loaded list goes
 * through the watcher to Reminders and then to Refresh, and a notice's buttons come back through
 * ActionsOf to the window or its session. Members lean on earlier ones, so their order in the
 * struct matters: Reminders takes Notifier, and the callback in Options uses Reminders.
 */
#include "reminder_set.h"

#include "account_session.h"
#include "main_form.h"
#include "tovik_dock.h"
#include "tovik_settings.h"

namespace tovik {

namespace {

// A notice acts on its own account's item: once another account is shown,
// its buttons do nothing more.
TAccountSession* SessionOf(TfrmMain& list, int32_t account) {
    // A notice for account 7 gets nullptr while account 9 is shown, and also when there is no
    // session.
    TAccountSession* session = list.Session();
    return session && session->UserId() == account ? session : nullptr;
}

TReminderActions ActionsOf(TfrmMain& list) {
    return {[&list](int32_t account, int32_t id) {
                if (TAccountSession* session = SessionOf(list, account)) session->Complete(id);
            },
            [&list](int32_t account, int32_t id) {
                if (TAccountSession* session = SessionOf(list, account)) session->Snooze(id, "1d");
            },
            [&list](int32_t account, int32_t id, const QString& token) {
                // Unlike completing and snoozing, opening still answers for another account: the
                // list comes up without the item.
                if (SessionOf(list, account))
                    list.ShowItem(id, token);
                else
                    list.ShowListWith(token);
            },
            [&list](const QString& token) { list.ShowListWith(token); }};
}

}  // namespace

TReminderSet::TReminderSet(TfrmMain& list, QDBusConnection bus, std::chrono::milliseconds refresh)
    : List(list),
      Notifier(std::move(bus), &ShowTrayMessage),
      Reminders(Notifier, ActionsOf(list)),
      Options([this](bool on) { Reminders.SetEnabled(on); }, [&list](const QString& error) { list.Say(error, true); }),
      Refresh(
          list, [&list] { list.RefreshInBackground(); }, refresh) {
    // Options starts with the saved choice but does not call its callback for it, so the first
    // state is passed on here.
    Reminders.SetEnabled(RemindersOn());
    list.SetListWatcher([this](int32_t account, const TTodoItems& items) {
        Reminders.ListLoaded(account, items);
        Refresh.Loaded();
    });
    SetDockExtras(Options.Actions());
    list.AddHeaderActions(Options.Actions());
}

TReminderSet::~TReminderSet() {
    // The watcher captures this object and the dock was given the actions of Options, so both are
    // let go before the members are destroyed.
    List.SetListWatcher({});
    SetDockExtras({});
}

}  // namespace tovik
