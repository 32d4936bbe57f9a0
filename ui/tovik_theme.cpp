#include "tovik_theme.h"

#include <cmath>

#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

namespace tovik {

namespace {

const QString kLabelFace = QStringLiteral("Segoe UI");
const QString kDisplayFace = QStringLiteral("Segoe UI Semibold");

int MixChannel(int from, int to, double fraction) {
    const double value = static_cast<double>(to - from) * fraction + static_cast<double>(from);
    return static_cast<int>(std::nearbyint(value)) & 0xFF;  // default rounding: half to even
}

QFont DisplayFont(int size) {
    QFont font(kDisplayFace, size);
    font.setBold(true);
    return font;
}

// The rectangle a 1-pixel pen outlines so that it covers `rect` exactly.
QRectF OutlineRect(const QRect& rect) {
    return QRectF(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1.0, rect.height() - 1.0);
}

}  // namespace

QColor MixColour(const QColor& from, const QColor& to, double fraction) {
    return QColor(MixChannel(from.red(), to.red(), fraction), MixChannel(from.green(), to.green(), fraction),
                  MixChannel(from.blue(), to.blue(), fraction));
}

void DrawCard(QPainter& canvas, const QRect& rect, int radius, const QColor& fill, const QColor& border) {
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(fill, Qt::SolidPattern));
    canvas.setPen(QPen(border, 1));
    canvas.drawRoundedRect(OutlineRect(rect), radius, radius);
}

void DrawPill(QPainter& canvas, const QRect& rect, const QColor& colour, const QString& text) {
    const QColor tint = MixColour(colour, PaperColour, 0.85);
    const double radius = rect.height() / 2.0;
    QPen pen = canvas.pen();
    pen.setColor(tint);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(tint, Qt::SolidPattern));
    canvas.setPen(pen);
    canvas.drawRoundedRect(OutlineRect(rect), radius, radius);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(colour);
    UseLabelFont(canvas, 7, true);
    DrawTextAt(canvas, rect.left() + 7, rect.top() + 2, text);
}

void UseDisplayFont(QWidget& widget, int size) {
    widget.setFont(DisplayFont(size));
    SetTextColour(widget, InkColour);
}

void UseDisplayFont(QPainter& canvas, int size) {
    canvas.setFont(DisplayFont(size));
    canvas.setPen(InkColour);
}

QFont WindowFont() {
    return QFont(kLabelFace, 10);
}

void UseLabelFont(QFont& font, int size, bool bold) {
    font.setFamily(kLabelFace);
    font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
}

void UseLabelFont(QWidget& widget, int size, bool bold) {
    QFont font = widget.font();
    UseLabelFont(font, size, bold);
    widget.setFont(font);
}

void UseLabelFont(QPainter& canvas, int size, bool bold) {
    QFont font = canvas.font();
    UseLabelFont(font, size, bold);
    canvas.setFont(font);
}

void SetTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void DrawTextAt(QPainter& canvas, int x, int y, const QString& text) {
    const QFontMetrics metrics(canvas.font());
    if (canvas.transform().m11() >= 0) {
        canvas.drawText(x, y + metrics.ascent(), text);
        return;
    }
    // Painted mirrored (right to left): the words take the mirrored place
    // and still read as written.
    const QPointF start = canvas.transform().map(QPointF(x + metrics.horizontalAdvance(text), y + metrics.ascent()));
    canvas.save();
    canvas.resetTransform();
    canvas.drawText(start, text);
    canvas.restore();
}

void RegisterFontSubstitutions() {
    QFont::insertSubstitutions(kLabelFace, {QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(kDisplayFace, {QStringLiteral("Open Sans Semibold"), QStringLiteral("Open Sans"),
                                              QStringLiteral("DejaVu Sans")});
}

}  // namespace tovik
