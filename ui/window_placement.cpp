#include "window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tovik {

void PlaceOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window larger than the area shrinks as far as its minimum allows.
    const QSize fitting(std::clamp(area.width(), window.minimumWidth(), window.width()),
                        std::clamp(area.height(), window.minimumHeight(), window.height()));
    if (fitting != window.size()) window.resize(fitting);
    QPoint topLeft = area.center() - QPoint(window.width() / 2, window.height() / 2);
    // What still cannot fit hangs off the bottom and right: the title bar stays reachable.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - window.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - window.height())));
    window.move(topLeft);
}

}  // namespace tovik
