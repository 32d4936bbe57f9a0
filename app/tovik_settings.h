// The program's own choices, kept in an ini file beside the accounts file
// (~/.config/TovikTodo/settings.ini).
#pragma once

#include <QString>

namespace tovik {

QString SettingsPath();

// The theme chosen in the menus; System (the desktop's preference) unless chosen.
enum class TAppearanceChoice { System, Light, Dark };
TAppearanceChoice AppearanceChoice();
void SetAppearanceChoice(TAppearanceChoice choice);

// Desktop reminders when items fall due; on unless turned off.
bool RemindersOn();
void SetRemindersOn(bool on);

}  // namespace tovik
