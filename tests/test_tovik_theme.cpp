/*
 * Checks the theme's colour mixing and its painted shapes by their results. Colours are compared
 * by name, while pills and cards are painted into small white images and then sampled at chosen
 * pixels with Near. The painters live in inner blocks, so each has finished before its image is
 * read.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "pixels.h"
#include "tovik_theme.h"

using namespace tovik;

using tovik::test::Near;

// MixColour blends each channel as a + (b - a) * t and rounds halves to even. In the first row red
// goes from 180 towards 255: 180 + 75 * 0.94 = 250.5, which becomes 250, or FA. The last two rows
// pin the ends: t = 0 gives a and t = 1 gives b.
TEST(Theme, MixColourAndPillTints) {
    struct Row {
        QColor a, b;
        double t;
        QColor expected;
    };
    const Row rows[] = {
        {DangerColour, QColor("#FFFFFF"), 0.94, QColor("#FAF2F1")},  // red is exactly 250.5: even wins
        {DangerColour, QColor("#FFFFFF"), 0.72, QColor("#EAC1BE")},
        {MutedColour, PaperColour, 0.45, QColor("#ACA59F")},
        {MutedColour, PaperColour, 0.35, QColor("#9D9690")},
        {AccentColour, InkColour, 0.12, QColor("#B45C18")},
        {AccentColour, PaperColour, 0.85, QColor("#F4E1D1")},
        {DangerColour, PaperColour, 0.85, QColor("#F0D7D1")},
        {MutedColour, PaperColour, 0.85, QColor("#E5E1DB")},
        {SuccessColour, PaperColour, 0.85, QColor("#DCE6DB")},
        {InkColour, CardBorderColour, 0.0, InkColour},
        {InkColour, CardBorderColour, 1.0, CardBorderColour},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.name().toStdString());
        EXPECT_EQ(MixColour(row.a, row.b, row.t).name(), row.expected.name());
    }
}

TEST(Theme, DrawPillHasRoundEndsAndTextAtItsOrigin) {
    QImage image = tovik::test::WhiteImage(200, 40);
    {
        QPainter canvas(&image);
        // Built from two corner points, a QRect includes both, so this pill is 100 by 16 pixels: x
        // 10 to 109 and y 10 to 25.
        DrawPill(canvas, QRect(QPoint(10, 10), QPoint(109, 25)), AccentColour, QStringLiteral("LONG TERM"));
    }
    const QColor tint("#F4E1D1");
    EXPECT_TRUE(Near(image.pixelColor(10, 10), Qt::white)) << "the corner lies outside the round end";
    EXPECT_TRUE(Near(image.pixelColor(12, 18), tint)) << "the left end is filled";
    EXPECT_TRUE(Near(image.pixelColor(100, 25), tint)) << "the bottom edge near the end";
    EXPECT_TRUE(Near(image.pixelColor(109, 10), Qt::white));
    // The text starts 7 pixels right of the left edge and 2 below the top.
    int firstInkX = 999, firstInkY = 999;
    // The tint has red F4 and blue D1, above both limits, so neither it nor white counts as ink.
    // The smallest x and y may come from different pixels.
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < 110; ++x)
            if (image.pixelColor(x, y).red() < 0xE0 && image.pixelColor(x, y).blue() < 0xB0) {
                firstInkX = std::min(firstInkX, x);
                firstInkY = std::min(firstInkY, y);
            }
    EXPECT_GE(firstInkX, 17);
    // If no text is drawn, firstInkX stays 999 and this bound fails.
    EXPECT_LE(firstInkX, 19);
    EXPECT_GE(firstInkY, 12);

    QImage empty = tovik::test::WhiteImage(60, 30);
    {
        QPainter canvas(&empty);
        DrawPill(canvas, QRect(QPoint(0, 0), QPoint(49, 15)), MutedColour, QString());
    }
    EXPECT_TRUE(Near(empty.pixelColor(25, 8), QColor("#E5E1DB")));
}

TEST(Theme, DrawCardHasRoundedCornersAndABorder) {
    QImage image = tovik::test::WhiteImage(400, 58);
    {
        QPainter canvas(&image);
        DrawCard(canvas, QRect(0, 0, 400, 58), 10, SurfaceColour, CardBorderColour);
    }
    EXPECT_TRUE(Near(image.pixelColor(0, 0), Qt::white));
    // The corner arc is centred on (10, 10). This pixel's middle, (1.5, 1.5), lies about 12 away,
    // beyond the radius.
    EXPECT_TRUE(Near(image.pixelColor(1, 1), Qt::white)) << "radius 10 leaves the corner open";
    EXPECT_TRUE(Near(image.pixelColor(200, 0), CardBorderColour));
    EXPECT_TRUE(Near(image.pixelColor(0, 29), CardBorderColour));
    EXPECT_TRUE(Near(image.pixelColor(399, 29), CardBorderColour));
    EXPECT_TRUE(Near(image.pixelColor(200, 57), CardBorderColour));
    EXPECT_TRUE(Near(image.pixelColor(200, 29), SurfaceColour));
}

TEST(Theme, SegoeFallsBackToAnInstalledFace) {
    // QFontInfo reports the face that was really matched, where QFont would just repeat the
    // requested name.
    QFontInfo info(QFont(QStringLiteral("Segoe UI"), 10));
    EXPECT_TRUE(info.family().startsWith("Open Sans") || info.family() == "DejaVu Sans") << info.family().toStdString();
}
