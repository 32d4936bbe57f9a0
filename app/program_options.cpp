/*
 * Builds two checkable actions that start in the state found at construction, and carries out each
 * toggle. They treat failure differently: a reminders choice that cannot be saved still holds for
 * this run, while a failed login change puts the check back. Both report through sayError where
 * one was given. The actions belong to this object, so the pointers from Actions are valid only
 * while it lives.
 */
#include "program_options.h"

#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>

#include "autostart.h"
#include "tovik_settings.h"

namespace tovik {

namespace {

// The check is set before a handler is connected, so building a choice saves and reports nothing.
std::unique_ptr<QAction> MakeChoice(const QString& title, const char* name, bool checked) {
    auto action = std::make_unique<QAction>(title);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

QString NotKept(bool remindersOn) {
    const QString path = SettingsPath();
    return remindersOn ? QCoreApplication::translate(
                             "TProgramOptions", "Reminders are on for now, but the choice could not be kept in %1.")
                             .arg(path)
                       : QCoreApplication::translate(
                             "TProgramOptions", "Reminders are off for now, but the choice could not be kept in %1.")
                             .arg(path);
}

}  // namespace

TProgramOptions::TProgramOptions(std::function<void(bool)> remindersChanged,
                                 std::function<void(const QString&)> sayError)
    : Reminders_(MakeChoice(QCoreApplication::translate("ProgramOptions", "Remind me when items are due"),
                            "RemindersOption", RemindersOn())),
      StartAtLogin_(MakeChoice(QCoreApplication::translate("ProgramOptions", "Start at login"), "StartAtLoginOption",
                               StartsAtLogin())) {
    // The choice holds for this run even where it cannot be kept.
    QObject::connect(Reminders_.get(), &QAction::toggled,
                     [changed = std::move(remindersChanged), say = sayError](bool on) {
                         // Applied before it is saved, so NotKept is right to say that reminders
                         // are on or off for now.
                         if (changed) changed(on);
                         if (!SetRemindersOn(on) && say) say(NotKept(on));
                     });
    QAction* startAtLogin = StartAtLogin_.get();
    QObject::connect(startAtLogin, &QAction::toggled, [startAtLogin, say = std::move(sayError)](bool on) {
        QString error;
        if (SetStartAtLogin(on, QCoreApplication::applicationFilePath(), error)) return;
        // Putting the check back would emit toggled and run this handler again with the opposite
        // value.
        const QSignalBlocker quiet(startAtLogin);
        startAtLogin->setChecked(!on);
        if (say) say(error);
    });
}

TProgramOptions::~TProgramOptions() = default;

QList<QAction*> TProgramOptions::Actions() const {
    return {Reminders_.get(), StartAtLogin_.get()};
}

}  // namespace tovik
