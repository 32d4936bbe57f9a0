/*
 * Reads and writes two choices, opening the ini file anew on each call, so no setting is held in
 * memory between calls. The setters sync before they ask for the status, so that a failed write
 * shows in what they return.
 */
#include "tovik_settings.h"

#include <QSettings>

#include "tovik_paths.h"

namespace tovik {

namespace {

const QString kReminders = QStringLiteral("reminders/enabled");
const QString kAppearance = QStringLiteral("appearance/theme");

// QSettings can be neither copied nor moved: the returned temporary is built directly in the
// caller's place.
QSettings Open() {
    return QSettings(SettingsPath(), QSettings::IniFormat);
}

}  // namespace

QString SettingsPath() {
    return QString::fromStdString(ConfigFolder()) + QStringLiteral("/settings.ini");
}

bool RemindersOn() {
    return Open().value(kReminders, true).toBool();
}

bool SetRemindersOn(bool on) {
    QSettings settings = Open();
    settings.setValue(kReminders, on);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

TAppearanceChoice AppearanceChoice() {
    const QString chosen = Open().value(kAppearance).toString();
    if (chosen == QLatin1String("light")) return TAppearanceChoice::Light;
    if (chosen == QLatin1String("dark")) return TAppearanceChoice::Dark;
    // A missing key reads as an empty string and ends here, as does an unknown word.
    return TAppearanceChoice::System;
}

bool SetAppearanceChoice(TAppearanceChoice choice) {
    // Indexed by the enum's value, so the order must follow TAppearanceChoice: Dark is 2 and picks
    // "dark".
    static const char* const names[] = {"system", "light", "dark"};
    QSettings settings = Open();
    settings.setValue(kAppearance, QLatin1String(names[static_cast<int>(choice)]));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace tovik
