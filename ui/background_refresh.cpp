#include "background_refresh.h"

#include <QEvent>
#include <QWidget>

namespace tovik {

TBackgroundRefresh::TBackgroundRefresh(QWidget& window, std::function<void()> refresh, std::chrono::milliseconds period)
    : Window_(window), Refresh_(std::move(refresh)) {
    ShownBefore_ = window.isVisible();
    Timer_.setInterval(period);
    connect(&Timer_, &QTimer::timeout, this, [this] { Refresh_(); });
    Timer_.start();
    Soon_.setSingleShot(true);
    Soon_.setInterval(0);
    connect(&Soon_, &QTimer::timeout, this, [this] { Refresh_(); });
    window.installEventFilter(this);
}

void TBackgroundRefresh::Loaded() {
    Timer_.start();
}

bool TBackgroundRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &Window_) return false;
    // Shown again after a hide or from the taskbar (which also sends Show);
    // the first showing follows the start's own load.
    if (event->type() == QEvent::Show) {
        if (ShownBefore_) Soon_.start();
        ShownBefore_ = true;
    }
    return false;
}

}  // namespace tovik
