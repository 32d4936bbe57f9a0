// Starting the program at login: the user's autostart entry (the XDG
// autostart folder on Linux, a launch agent on macOS, the Run key on
// Windows), which starts it with --hidden.
#pragma once

#include <QString>

namespace tovik {

// Where the entry is written (a file, or the registry value's name on Windows).
QString AutostartEntryPath();

// True while the entry exists.
bool StartsAtLogin();

// Writes the entry, starting `program`, or removes it. False with a message
// for the user in `error` when that failed, or when `program` holds control
// characters, bidi controls or line breaks (they are refused, not written).
bool SetStartAtLogin(bool on, const QString& program, QString& error);

// The desktop entry that starts `program` hidden.
QString AutostartDesktopEntry(const QString& program);

}  // namespace tovik
