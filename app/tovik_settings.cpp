/*
 * Keeps the reminders choice in an INI file under the home folder.
 */
#include "tovik_settings.h"

#include <QDir>
#include <QSettings>

namespace tovik {

namespace {

const QString kReminders = QStringLiteral("reminders/enabled");

QSettings Open() {
    return QSettings(SettingsPath(), QSettings::IniFormat);
}

}  // namespace

QString SettingsPath() {
    return QDir::homePath() + QStringLiteral("/.config/TovikTodo/settings.ini");
}

bool RemindersOn() {
    // On until a choice has been saved.
    return Open().value(kReminders, true).toBool();
}

void SetRemindersOn(bool on) {
    // The temporary settings object writes the change out when destroyed.
    Open().setValue(kReminders, on);
}

}  // namespace tovik
