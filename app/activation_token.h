// The token a start was given to bring a window forward (Wayland's
// xdg-activation token, or X11's startup id), handed to the running program.
#pragma once

#include <QString>

namespace tovik {

// XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID, of this start; empty when
// neither holds a token.
QString StartActivationToken();

// A token is at most 512 printable ASCII characters without spaces;
// anything else is not one.
bool IsActivationToken(const QString& token);

}  // namespace tovik
