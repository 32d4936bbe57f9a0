// Where a window opens: centred on its screen and wholly inside the part
// of it that windows may use, shrunk to fit where it can be.
#pragma once

class QWidget;

namespace tovik {

// Call before the window is first shown.
void PlaceOnScreen(QWidget& window);
// Moves (and shrinks) a window that is already placed only as far as it
// takes to lie within its screen's usable part.
void KeepOnScreen(QWidget& window);

}  // namespace tovik
