/*
 * Ties a window's progress bar and cursor to a call runner's busy changes.
 */
#include "busy_state.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "call_runner.h"
#include "widget_factory.h"

namespace tovik {

QProgressBar* MakeBusyBar(QWidget& window, const QRect& at) {
    auto* bar = MakeChild<QProgressBar>(&window, "BusyBar");
    bar->setRange(0, 0);  // moves for as long as it shows
    bar->setTextVisible(false);
    bar->setAccessibleName(QCoreApplication::translate("BusyState", "Talking to Tovik"));
    bar->setGeometry(at);
    // Without an explicit hide, a child would appear together with its window.
    bar->hide();
    return bar;
}

void ShowBusy(QProgressBar& bar, QWidget& window, bool busy) {
    bar.setVisible(busy);
    if (busy)
        window.setCursor(Qt::BusyCursor);
    else
        window.unsetCursor();
}

QProgressBar* AttachBusyBar(TCallRunner& calls, QWidget& window, const QRect& at) {
    QProgressBar* bar = MakeBusyBar(window, at);
    // The runner holds one handler, so this replaces any earlier one; bar and window must outlive
    // its last call.
    calls.OnBusyChanged([bar, &window](bool busy) { ShowBusy(*bar, window, busy); });
    return bar;
}

}  // namespace tovik
