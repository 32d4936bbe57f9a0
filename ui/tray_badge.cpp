/*
 * Paints the overdue count over the lower right of an icon. BadgedIcon calls DrawCountBadge once
 * for each tray size, so the number is fitted to every size instead of being scaled from one
 * picture. CountsToolTip supplies the words separately.
 */
#include "tray_badge.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include "tovik_theme.h"

namespace tovik {

namespace {

constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};

// 99 is still written out; 100 is the first count to become "99+".
QString BadgeText(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// A bold font whose digits fill most of a badge `height` pixels high.
QFont BadgeFont(int height) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Leaves a pixel above and below: a badge 10 high gets a font of 8 pixels, one 40 high gets
    // 38.
    font.setPixelSize(std::max(6, height - 2));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace

QImage DrawCountBadge(const QIcon& icon, int count, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    icon.paint(&canvas, QRect(0, 0, size, size));
    // The icon is already painted at this point, so a count of 0 gives it back without a badge.
    if (count <= 0) return image;

    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    // Over half the icon's height, so that the digits are at least 8 pixels at 16.
    const int height = std::max(10, size * 5 / 8);
    const QString text = BadgeText(count);
    QFont font = BadgeFont(height);
    // Two or three characters narrow their font until they fit the icon's width.
    while (QFontMetrics(font).horizontalAdvance(text) + 2 > size && font.pixelSize() > 6)
        font.setPixelSize(font.pixelSize() - 1);
    // Measured again after the narrowing. The badge is at least as wide as it is high, which makes
    // a short number a circle, and never wider than the icon.
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    const int width = std::min(size, std::max(height, textWidth + 4));
    // Anchored to the bottom right corner: at size 16 the badge is 10 high and starts at y 6.
    const QRectF badge(size - width, size - height, width, height);

    canvas.setPen(QPen(BadgeTextColour(), 1));
    canvas.setBrush(BadgeDiscColour());
    canvas.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    canvas.setFont(font);
    canvas.setPen(BadgeTextColour());
    canvas.drawText(badge, Qt::AlignCenter, text);
    return image;
}

QIcon BadgedIcon(const QIcon& icon, int count) {
    // Hands back the icon itself, not a redrawn copy.
    if (count <= 0) return icon;
    QIcon badged;
    for (int size : kTraySizes) badged.addPixmap(QPixmap::fromImage(DrawCountBadge(icon, count, size)));
    return badged;
}

QString CountsToolTip(int open, int overdue) {
    // QLocale writes the numbers in the user's own format.
    return QCoreApplication::translate("TrayBadge", "%1 open, %2 overdue")
        .arg(QLocale().toString(open), QLocale().toString(overdue));
}

}  // namespace tovik
