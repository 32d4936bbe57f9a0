// How a window shows that a service call is out: a thin moving bar at `at`
// and the busy cursor over the window, which still paints, moves and takes
// the keyboard meanwhile.
#pragma once

#include <QRect>

class QProgressBar;
class QWidget;

namespace tovik {

class TCallRunner;

// The bar is named "BusyBar" and hidden until ShowBusy.
QProgressBar* MakeBusyBar(QWidget& window, const QRect& at);
void ShowBusy(QProgressBar& bar, QWidget& window, bool busy);
// A bar that shows exactly while the runner is busy.
QProgressBar* AttachBusyBar(TCallRunner& calls, QWidget& window, const QRect& at);

}  // namespace tovik
