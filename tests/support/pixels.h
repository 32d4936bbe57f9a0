// Comparing painted pixels, with room for antialiasing.
#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>

namespace tovik::test {

// Each channel is judged alone and alpha is ignored: with tolerance 8, red 247 matches 255, but
// 246 does not.
inline bool Near(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QImage WhiteImage(int width, int height) {
    // A new QImage holds uninitialised pixels, hence the fill.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace tovik::test
