/*
 * Holds the two colour tables and the shown variant, and applies both to widgets and painters. A
 * TThemeColour is only a role; it becomes a QColor when it is converted, by looking up the variant
 * of that moment. The widget setters also store the role as a dynamic property, which
 * RestyleForVariant reads after a switch to set the colour again. Painters store nothing, so
 * painted surfaces pick up a new variant when they are next drawn.
 */
#include "tovik_theme.h"

#include <array>
#include <cmath>

#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

namespace tovik {

namespace {

using TPalette = std::array<QColor, kColourRoles>;

// In the order of TColourRole.
const TPalette& PaletteOf(TThemeVariant variant) {
    // A role's number is its index here, so a new role needs an entry at the same place in both
    // tables and a higher kColourRoles. An entry left out would be an invalid QColor, without a
    // compile error.
    static const TPalette light = {QColor(0xFB, 0xF7, 0xF2), QColor(0xFF, 0xFF, 0xFF), QColor(0x1A, 0x16, 0x14),
                                   QColor(0x6B, 0x62, 0x5B), QColor(0xC9, 0x66, 0x18), QColor(0xB4, 0x23, 0x18),
                                   QColor(0x2F, 0x85, 0x5A), QColor(0xE9, 0xE1, 0xD7)};
    // The same warm hues, light on dark; every text keeps 4.5:1 on what it is drawn over.
    static const TPalette dark = {QColor(0x1B, 0x18, 0x16), QColor(0x26, 0x22, 0x1F), QColor(0xF2, 0xEC, 0xE6),
                                  QColor(0xB3, 0xA8, 0x9F), QColor(0xEE, 0x9A, 0x4E), QColor(0xF5, 0x88, 0x78),
                                  QColor(0x6C, 0xC8, 0x95), QColor(0x3D, 0x36, 0x31)};
    return variant == TThemeVariant::Dark ? dark : light;
}

// Returns a reference so that SetShownVariant can write the one stored value. It starts as light.
TThemeVariant& Shown() {
    static TThemeVariant shown = TThemeVariant::Light;
    return shown;
}

// How much of a light fade the dark variant keeps.
constexpr double kDarkFade = 0.3;

// What a widget was given, kept on it so that a change of variant can set it again.
const char* const kTextRole = "tovikTextRole";
const char* const kBackgroundRole = "tovikBackgroundRole";
const char* const kBaseRole = "tovikBaseRole";
// The sheet is kept with its "%1" still in it, so that another variant's colour can be filled in
// later.
const char* const kSheet = "tovikStyleSheet";
const char* const kSheetRole = "tovikStyleSheetRole";

// Sets two roles because labels draw with WindowText, while text boxes and lists draw with Text.
// Starting from the widget's current palette keeps a base or background set earlier.
void ApplyTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void ApplyBase(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    widget.setPalette(palette);
}

void ApplyBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without this, a plain child widget would not paint its Window colour and its parent would
    // show through.
    widget.setAutoFillBackground(true);
}

// A missing property would read as 0, which is Paper, so callers check that the property is valid
// first.
TThemeColour RoleKept(const QWidget& widget, const char* name) {
    return TThemeColour(static_cast<TColourRole>(widget.property(name).toInt()));
}

const QString kLabelFace = QStringLiteral("Segoe UI");
const QString kDisplayFace = QStringLiteral("Segoe UI Semibold");

// Expects a fraction from 0 to 1; beyond that the mask can wrap the value round instead of
// clamping it. Halves go to the even number: from 0 to 5 by 0.5 is 2.5 and gives 2, from 0 to 7 is
// 3.5 and gives 4.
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
    // A 1-pixel pen reaches half a pixel to either side of its path. For left 0 and width 10 the
    // path runs from 0.5 to 9.5, so the ink covers 0 to 10.
    return QRectF(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1.0, rect.height() - 1.0);
}

}  // namespace

TThemeColour::operator QColor() const {
    return In(Shown());
}

QColor TThemeColour::In(TThemeVariant variant) const {
    return PaletteOf(variant)[static_cast<size_t>(Role)];
}

TThemeVariant ShownVariant() {
    return Shown();
}

void SetShownVariant(TThemeVariant variant) {
    Shown() = variant;
}

QColor FadedTextColour(double fraction) {
    // A fraction of 0.5 stays 0.5 in the light variant and becomes 0.15 in the dark one.
    return MixColour(MutedColour, PaperColour, Shown() == TThemeVariant::Dark ? fraction * kDarkFade : fraction);
}

QColor BadgeDiscColour() {
    return DangerColour;
}

QColor BadgeTextColour() {
    // The dark variant's danger colour is a light tone, so its digits take the dark paper colour
    // instead of white.
    return Shown() == TThemeVariant::Dark ? QColor(PaperColour) : QColor(0xFF, 0xFF, 0xFF);
}

QColor MixColour(const QColor& from, const QColor& to, double fraction) {
    // Alpha is not mixed: the result is opaque even when an input is translucent.
    return QColor(MixChannel(from.red(), to.red(), fraction), MixChannel(from.green(), to.green(), fraction),
                  MixChannel(from.blue(), to.blue(), fraction));
}

// The painter keeps the antialiasing, brush and pen set here, so a caller that draws on must set
// its own.
void DrawCard(QPainter& canvas, const QRect& rect, int radius, const QColor& fill, const QColor& border) {
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(fill, Qt::SolidPattern));
    canvas.setPen(QPen(border, 1));
    canvas.drawRoundedRect(OutlineRect(rect), radius, radius);
}

void DrawPill(QPainter& canvas, const QRect& rect, const QColor& colour, const QString& text) {
    // Moves 85% of the way to the paper: the light accent's green channel goes from 102 towards
    // 247 and ends at 225.
    const QColor tint = MixColour(colour, PaperColour, 0.85);
    const double radius = rect.height() / 2.0;
    // Only the colour of the caller's pen changes; its width and style carry over to the outline.
    QPen pen = canvas.pen();
    pen.setColor(tint);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(tint, Qt::SolidPattern));
    canvas.setPen(pen);
    canvas.drawRoundedRect(OutlineRect(rect), radius, radius);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(colour);
    // The font must be set before DrawTextAt, which measures the painter's current font to find
    // the baseline.
    UseLabelFont(canvas, 7, true);
    DrawTextAt(canvas, rect.left() + 7, rect.top() + 2, text);
}

void UseDisplayFont(QWidget& widget, int size) {
    widget.setFont(DisplayFont(size));
    // Goes through SetTextColour so that the heading's role is stored and follows a later switch.
    SetTextColour(widget, InkColour);
}

void UseDisplayFont(QPainter& canvas, int size) {
    canvas.setFont(DisplayFont(size));
    canvas.setPen(InkColour);
}

QFont WindowFont() {
    return QFont(kLabelFace, 10);
}

// Clears italic and underline as well, but leaves other attributes of the font, such as strikeout,
// as they were.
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

void SetTextColour(QWidget& widget, TThemeColour colour) {
    // Stores the role rather than the colour, since a stored colour would stay that of the old
    // variant.
    widget.setProperty(kTextRole, static_cast<int>(colour.Role));
    ApplyTextColour(widget, colour);
}

void SetBackground(QWidget& widget, TThemeColour colour) {
    widget.setProperty(kBackgroundRole, static_cast<int>(colour.Role));
    ApplyBackground(widget, colour);
}

void SetBaseColour(QWidget& widget, TThemeColour colour) {
    widget.setProperty(kBaseRole, static_cast<int>(colour.Role));
    ApplyBase(widget, colour);
}

void SetStyleSheetIn(QWidget& widget, const QString& sheet, TThemeColour colour) {
    widget.setProperty(kSheet, sheet);
    widget.setProperty(kSheetRole, static_cast<int>(colour.Role));
    widget.setStyleSheet(sheet.arg(colour.name()));
}

void RestyleForVariant(QWidget& widget) {
    // Each property is checked by itself, so a widget that was never given a colour keeps what it
    // inherits.
    if (widget.property(kTextRole).isValid()) ApplyTextColour(widget, RoleKept(widget, kTextRole));
    if (widget.property(kBackgroundRole).isValid()) ApplyBackground(widget, RoleKept(widget, kBackgroundRole));
    if (widget.property(kBaseRole).isValid()) ApplyBase(widget, RoleKept(widget, kBaseRole));
    if (widget.property(kSheet).isValid())
        widget.setStyleSheet(widget.property(kSheet).toString().arg(RoleKept(widget, kSheetRole).name()));
}

void DrawTextAt(QPainter& canvas, int x, int y, const QString& text) {
    const QFontMetrics metrics(canvas.font());
    // A negative horizontal scale means that the painter is mirrored. Otherwise drawText only
    // needs the top edge moved down to the baseline.
    if (canvas.transform().m11() >= 0) {
        canvas.drawText(x, y + metrics.ascent(), text);
        return;
    }
    // Painted mirrored (right to left): the words take the mirrored place
    // and still read as written.
    const QPointF start = canvas.transform().map(QPointF(x + metrics.horizontalAdvance(text), y + metrics.ascent()));
    // The start is the mapped right end of the text. On a canvas mirrored over 200 pixels, a text
    // 40 wide at x 10 ends at 50, which maps to 150, so it covers 150 to 190. Font and pen outlive
    // resetTransform, and restore brings the mirroring back.
    canvas.save();
    canvas.resetTransform();
    canvas.drawText(start, text);
    canvas.restore();
}

void RegisterFontSubstitutions() {
    // The names are tried in the order listed.
    QFont::insertSubstitutions(kLabelFace, {QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(kDisplayFace, {QStringLiteral("Open Sans Semibold"), QStringLiteral("Open Sans"),
                                              QStringLiteral("DejaVu Sans")});
}

}  // namespace tovik
