// Under X11: bringing a window forward with the startup id a start was
// given, as the startup-notification protocol and the window manager's
// focus-stealing prevention read it.
#pragma once

#include <QString>

class QWidget;

namespace tovik {

// Marks `window` with the startup id, asks the window manager to activate
// it at the id's time and ends the launch's feedback. Nothing off X11.
void ActivateWithStartupId(QWidget& window, const QString& startupId);

// The time a startup id carries after "_TIME" (0, "now", when it has none).
quint32 StartupIdTime(const QString& startupId);

}  // namespace tovik
