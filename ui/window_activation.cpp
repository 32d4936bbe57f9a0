#include "window_activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#ifdef TOVIK_HAS_XCB
#include "x11_activation.h"
#endif

namespace tovik {

void BringForward(QWidget& window, const QString& token) {
    window.raise();
    const QString platform = QGuiApplication::platformName();
    if (!token.isEmpty() && platform.startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland platform takes the token from here when a window asks
        // to be activated, and clears it once used.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    window.activateWindow();
    if (token.isEmpty()) {
        QApplication::alert(&window);
        return;
    }
#ifdef TOVIK_HAS_XCB
    if (platform == QLatin1String("xcb")) ActivateWithStartupId(window, token);
#endif
}

}  // namespace tovik
