// A one-line label that shows as much of its text as fits.
#pragma once

#include <QString>

class QLabel;

namespace tovik {

// Shows `text` in `label`, cut with "…" to `room` pixels. A cut text is whole
// in the tooltip and in the accessible name, so nothing of it is lost.
void ShowElided(QLabel& label, const QString& text, int room);

}  // namespace tovik
