// The program's own choices, kept in an ini file beside the accounts file
// (settings.ini in the configuration folder, ~/.config/TovikTodo by default).
#pragma once

#include <QString>

namespace tovik {

QString SettingsPath();

// The theme chosen in the menus; System (the desktop's preference) unless chosen.
enum class TAppearanceChoice { System, Light, Dark };
TAppearanceChoice AppearanceChoice();
// False when the choice could not be written, as SetRemindersOn.
bool SetAppearanceChoice(TAppearanceChoice choice);

// Desktop reminders when items fall due; on unless turned off.
bool RemindersOn();
// False when the choice could not be written (a full disk, a read-only
// folder): the file then holds what it held.
bool SetRemindersOn(bool on);

}  // namespace tovik
