#include "window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tovik {

namespace {

// Shrinks `window` to the usable part of its screen as far as its minimum
// allows and moves it inside, starting from `topLeft`.
void FitInto(QWidget& window, QPoint topLeft, const QRect& area) {
    const QSize fitting(std::clamp(area.width(), window.minimumWidth(), window.width()),
                        std::clamp(area.height(), window.minimumHeight(), window.height()));
    if (fitting != window.size()) window.resize(fitting);
    // What still cannot fit hangs off the bottom and right: the title bar stays reachable.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - window.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - window.height())));
    if (topLeft != window.pos()) window.move(topLeft);
}

const QScreen* ScreenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

}  // namespace

void PlaceOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window larger than the area shrinks as far as its minimum allows.
    const QSize size(std::min(area.width(), window.width()), std::min(area.height(), window.height()));
    FitInto(window, area.center() - QPoint(size.width() / 2, size.height() / 2), area);
}

void KeepOnScreen(QWidget& window) {
    if (const QScreen* screen = ScreenOf(window)) FitInto(window, window.pos(), screen->availableGeometry());
}

}  // namespace tovik
