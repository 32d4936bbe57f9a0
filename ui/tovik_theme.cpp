#include "tovik_theme.h"

#include <cmath>

#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

namespace tovik {

namespace {

const QString kLabelFace = QStringLiteral("Segoe UI");
const QString kDisplayFace = QStringLiteral("Segoe UI Semibold");

int MixChannel(int a, int b, double T) {
    const double value = static_cast<double>(b - a) * T + static_cast<double>(a);
    return static_cast<int>(std::nearbyint(value)) & 0xFF;  // default rounding: half to even
}

QFont DisplayFont(int Size) {
    QFont font(kDisplayFace, Size);
    font.setBold(true);
    return font;
}

// The rectangle a 1-pixel pen outlines so that it covers R exactly.
QRectF OutlineRect(const QRect& R) {
    return QRectF(R.left() + 0.5, R.top() + 0.5, R.width() - 1.0, R.height() - 1.0);
}

}  // namespace

QColor MixColour(const QColor& A, const QColor& B, double T) {
    return QColor(MixChannel(A.red(), B.red(), T), MixChannel(A.green(), B.green(), T),
                  MixChannel(A.blue(), B.blue(), T));
}

void DrawCard(QPainter& canvas, const QRect& R, int Radius, const QColor& Fill, const QColor& Border) {
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(Fill, Qt::SolidPattern));
    canvas.setPen(QPen(Border, 1));
    canvas.drawRoundedRect(OutlineRect(R), Radius, Radius);
}

void DrawPill(QPainter& canvas, const QRect& R, const QColor& Colour, const QString& Text) {
    const QColor tint = MixColour(Colour, PaperColour, 0.85);
    const double radius = R.height() / 2.0;
    QPen pen = canvas.pen();
    pen.setColor(tint);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(tint, Qt::SolidPattern));
    canvas.setPen(pen);
    canvas.drawRoundedRect(OutlineRect(R), radius, radius);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(Colour);
    UseLabelFont(canvas, 7, true);
    DrawTextAt(canvas, R.left() + 7, R.top() + 2, Text);
}

void UseDisplayFont(QWidget& widget, int Size) {
    widget.setFont(DisplayFont(Size));
    SetTextColour(widget, InkColour);
}

void UseDisplayFont(QPainter& canvas, int Size) {
    canvas.setFont(DisplayFont(Size));
    canvas.setPen(InkColour);
}

QFont WindowFont() {
    return QFont(kLabelFace, 10);
}

void UseLabelFont(QFont& font, int Size, bool Bold) {
    font.setFamily(kLabelFace);
    font.setPointSize(Size);
    font.setBold(Bold);
    font.setItalic(false);
    font.setUnderline(false);
}

void UseLabelFont(QWidget& widget, int Size, bool Bold) {
    QFont font = widget.font();
    UseLabelFont(font, Size, Bold);
    widget.setFont(font);
}

void UseLabelFont(QPainter& canvas, int Size, bool Bold) {
    QFont font = canvas.font();
    UseLabelFont(font, Size, Bold);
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
    canvas.drawText(x, y + QFontMetrics(canvas.font()).ascent(), text);
}

void RegisterFontSubstitutions() {
    QFont::insertSubstitutions(kLabelFace, {QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(kDisplayFace, {QStringLiteral("Open Sans Semibold"), QStringLiteral("Open Sans"),
                                              QStringLiteral("DejaVu Sans")});
}

}  // namespace tovik
