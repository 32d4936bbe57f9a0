#include "tovik_settings.h"

#include <QSettings>

#include "tovik_paths.h"

namespace tovik {

namespace {

const QString kReminders = QStringLiteral("reminders/enabled");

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

}  // namespace tovik
