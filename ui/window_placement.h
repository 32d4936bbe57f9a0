// Where a window opens: centred on its screen and wholly inside the part
// of it that windows may use, shrunk to fit where it can be.
#pragma once

class QWidget;

namespace tovik {

// Call before the window is first shown.
void PlaceOnScreen(QWidget& window);

}  // namespace tovik
