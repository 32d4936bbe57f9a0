#include "tovik_settings.h"

#include <QDir>
#include <QSettings>

namespace tovik {

namespace {

const QString kReminders = QStringLiteral("reminders/enabled");
const QString kAppearance = QStringLiteral("appearance/theme");

QSettings Open() {
    return QSettings(SettingsPath(), QSettings::IniFormat);
}

}  // namespace

QString SettingsPath() {
    return QDir::homePath() + QStringLiteral("/.config/TovikTodo/settings.ini");
}

bool RemindersOn() {
    return Open().value(kReminders, true).toBool();
}

void SetRemindersOn(bool on) {
    Open().setValue(kReminders, on);
}

TAppearanceChoice AppearanceChoice() {
    const QString chosen = Open().value(kAppearance).toString();
    if (chosen == QLatin1String("light")) return TAppearanceChoice::Light;
    if (chosen == QLatin1String("dark")) return TAppearanceChoice::Dark;
    return TAppearanceChoice::System;
}

void SetAppearanceChoice(TAppearanceChoice choice) {
    static const char* const names[] = {"system", "light", "dark"};
    Open().setValue(kAppearance, QLatin1String(names[static_cast<int>(choice)]));
}

}  // namespace tovik
