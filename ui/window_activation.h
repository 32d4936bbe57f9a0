// Bringing a window of the program forward for another start or a
// notification, with the activation token it handed over: under Wayland
// the compositor gives the focus only to a window that shows a token it
// issued; under X11 the startup id's time lets the window manager tell the
// request from focus stealing.
#pragma once

#include <QString>

class QWidget;

namespace tovik {

// Raises and activates `window` (shown by the caller) with `token`; without
// one, the window asks for the person's attention instead.
void BringForward(QWidget& window, const QString& token);

}  // namespace tovik
