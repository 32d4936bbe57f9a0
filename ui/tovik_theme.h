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

// The colour the fraction T of the way from A to B, channel by channel;
// halves round to the even neighbour.
QColor MixColour(const QColor& A, const QColor& B, double T);

// A filled rectangle with a 1-pixel border and corners of the given radius,
// covering R (right and bottom edges exclusive).
void DrawCard(QPainter& canvas, const QRect& R, int Radius, const QColor& Fill, const QColor& Border);

// A badge: a tinted shape with fully rounded ends, Text at (left + 7, top + 2)
// in Colour, 7 pt bold. Leaves the painter with that font and pen.
void DrawPill(QPainter& canvas, const QRect& R, const QColor& Colour, const QString& Text);

// Headings: "Segoe UI Semibold", bold, in InkColour.
void UseDisplayFont(QWidget& widget, int Size);
void UseDisplayFont(QPainter& canvas, int Size);

// The windows' own font: "Segoe UI" 10 pt.
QFont WindowFont();

// Body text: "Segoe UI", bold or plain. The colour is left as it is.
void UseLabelFont(QFont& font, int Size, bool Bold);
void UseLabelFont(QWidget& widget, int Size, bool Bold);
void UseLabelFont(QPainter& canvas, int Size, bool Bold);

// The text colour of a label or other widget.
void SetTextColour(QWidget& widget, const QColor& colour);
// The background of a panel-like widget, not taken from its parent.
void SetBackground(QWidget& widget, const QColor& colour);

// Text with its top-left corner at (x, y), neither clipped nor wrapped.
void DrawTextAt(QPainter& canvas, int x, int y, const QString& text);

// Lets "Segoe UI" and "Segoe UI Semibold" fall back to Open Sans (then
// DejaVu Sans) where those faces are not installed. Call once at start-up.
void RegisterFontSubstitutions();

}  // namespace tovik
