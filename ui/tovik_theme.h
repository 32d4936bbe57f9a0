// The look shared by every window: the palette, the two font styles, the
// colour mixer and the painters of cards and badge pills.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

class QWidget;

namespace tovik {

inline const QColor PaperColour{0xFB, 0xF7, 0xF2};
inline const QColor SurfaceColour{0xFF, 0xFF, 0xFF};
inline const QColor InkColour{0x1A, 0x16, 0x14};
inline const QColor MutedColour{0x6B, 0x62, 0x5B};
inline const QColor AccentColour{0xC9, 0x66, 0x18};
inline const QColor DangerColour{0xB4, 0x23, 0x18};
inline const QColor SuccessColour{0x2F, 0x85, 0x5A};
inline const QColor CardBorderColour{0xE9, 0xE1, 0xD7};

// The colour the fraction of the way from one colour to the other, channel by channel;
// halves round to the even neighbour.
QColor MixColour(const QColor& from, const QColor& to, double fraction);

// A filled rectangle with a 1-pixel border and corners of the given radius,
// covering `rect` (right and bottom edges exclusive).
void DrawCard(QPainter& canvas, const QRect& rect, int radius, const QColor& fill, const QColor& border);

// A badge: a tinted shape with fully rounded ends, text at (left + 7, top + 2)
// in colour, 7 pt bold. Leaves the painter with that font and pen.
void DrawPill(QPainter& canvas, const QRect& rect, const QColor& colour, const QString& text);

// Headings: "Segoe UI Semibold", bold, in InkColour.
void UseDisplayFont(QWidget& widget, int size);
void UseDisplayFont(QPainter& canvas, int size);

// The windows' own font: "Segoe UI" 10 pt.
QFont WindowFont();

// Body text: "Segoe UI", bold or plain. The colour is left as it is.
void UseLabelFont(QFont& font, int size, bool bold);
void UseLabelFont(QWidget& widget, int size, bool bold);
void UseLabelFont(QPainter& canvas, int size, bool bold);

// The text colour of a label or other widget.
void SetTextColour(QWidget& widget, const QColor& colour);
// The background of a panel-like widget, not taken from its parent.
void SetBackground(QWidget& widget, const QColor& colour);

// text with its top-left corner at (x, y), neither clipped nor wrapped.
void DrawTextAt(QPainter& canvas, int x, int y, const QString& text);

// Lets "Segoe UI" and "Segoe UI Semibold" fall back to Open Sans (then
// DejaVu Sans) where those faces are not installed. Call once at start-up.
void RegisterFontSubstitutions();

}  // namespace tovik
