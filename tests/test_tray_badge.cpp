// The overdue count painted on the tray icon, read back from the pixels.
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "pixels.h"
#include "tovik_theme.h"
#include "tray_badge.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// A plain grey square stands in for the program's icon.
QIcon GreyIcon() {
    QPixmap square(64, 64);
    square.fill(QColor(0x80, 0x80, 0x80));
    return QIcon(square);
}

int CountPixels(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += Near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

}  // namespace

TEST(TrayBadge, TheCountIsDrawnReadablyAt16And22Pixels) {
    QImage sheet(200, 80, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter canvas(&sheet);
    int x = 4;
    for (int size : {16, 22}) {
        SCOPED_TRACE(size);
        const QImage plain = DrawCountBadge(GreyIcon(), 0, size);
        EXPECT_EQ(CountPixels(plain, plain.rect(), QColor(0x80, 0x80, 0x80), 2), size * size) << "no badge for 0";
        for (int count : {3, 12, 250}) {
            SCOPED_TRACE(count);
            const QImage image = DrawCountBadge(GreyIcon(), count, size);
            ASSERT_EQ(image.size(), QSize(size, size));
            // The disc sits in the lower right and holds white digits; the top left stays the icon.
            const QRect corner(size / 2, size / 2, size / 2, size / 2);
            EXPECT_GT(CountPixels(image, corner, DangerColour, 24), size * size / 16) << "red disc";
            const int white = CountPixels(image, corner, QColor(0xFF, 0xFF, 0xFF), 60);
            EXPECT_GT(white, size / 2) << "digits drawn";
            EXPECT_TRUE(Near(image.pixelColor(1, 1), QColor(0x80, 0x80, 0x80), 2));
            canvas.drawImage(x, size == 16 ? 4 : 40, image.scaled(size * 2, size * 2));
            x += size * 2 + 4;
        }
        x = 4;  // the next size on the next row
        // Different counts read differently.
        EXPECT_NE(DrawCountBadge(GreyIcon(), 3, size), DrawCountBadge(GreyIcon(), 8, size));
    }
    canvas.end();
    QDir().mkpath(QStringLiteral(TOVIK_TEST_OUTPUT_DIR));
    sheet.save(QStringLiteral(TOVIK_TEST_OUTPUT_DIR "/tray-badges.png"));
}

TEST(TrayBadge, TheTooltipSaysWhatIsCounted) {
    EXPECT_EQ(CountsToolTip(12, 3), "12 open, 3 overdue");
    EXPECT_EQ(CountsToolTip(0, 0), "0 open, 0 overdue");
}
