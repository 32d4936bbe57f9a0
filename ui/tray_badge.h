// The count of overdue items drawn onto the program's icon for the tray,
// and the words of the tray's tooltip.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace tovik {

// `icon` at `size` pixels with `count` in a red disc at its lower right;
// the icon as it is when `count` is 0 or less. The number stays readable at
// 16 pixels: from 10 on it shrinks its font, from 100 on it reads "99+".
QImage DrawCountBadge(const QIcon& icon, int count, int size);

// `icon` with the badge drawn at every size a tray asks for.
QIcon BadgedIcon(const QIcon& icon, int count);

// "12 open, 3 overdue".
QString CountsToolTip(int open, int overdue);

}  // namespace tovik
