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

// The palette comes in two variants: the light one, and a dark one for
// desktops that prefer dark. Every colour named below is the shown
// variant's at the moment it is read.
enum class TThemeVariant { Light, Dark };
enum class TColourRole { Paper, Surface, Ink, Muted, Accent, Danger, Success, CardBorder };
inline constexpr int kColourRoles = 8;

class TThemeColour {
public:
    constexpr explicit TThemeColour(TColourRole role) : Role(role) {}
    operator QColor() const;  // in the shown variant
    QColor In(TThemeVariant variant) const;
    QString name() const { return QColor(*this).name(); }

    TColourRole Role;
};

inline constexpr TThemeColour PaperColour{TColourRole::Paper};
inline constexpr TThemeColour SurfaceColour{TColourRole::Surface};
inline constexpr TThemeColour InkColour{TColourRole::Ink};
inline constexpr TThemeColour MutedColour{TColourRole::Muted};
inline constexpr TThemeColour AccentColour{TColourRole::Accent};
inline constexpr TThemeColour DangerColour{TColourRole::Danger};
inline constexpr TThemeColour SuccessColour{TColourRole::Success};
inline constexpr TThemeColour CardBorderColour{TColourRole::CardBorder};

// The variant the windows are drawn in; light until told otherwise.
TThemeVariant ShownVariant();
// Only the theme's switch (theme_switch.h) changes it, and repaints.
void SetShownVariant(TThemeVariant variant);

// Secondary text faded towards the paper by `fraction` of the way in the
// light variant (an item's code, an effort's date); less in the dark one,
// where the same fraction would leave it too faint to read.
QColor FadedTextColour(double fraction);
// The overdue count on the tray icon: its disc, and the digits and ring on it.
QColor BadgeDiscColour();
QColor BadgeTextColour();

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

// The text colour of a label or other widget; it follows the shown variant.
void SetTextColour(QWidget& widget, TThemeColour colour);
// The background of a panel-like widget, not taken from its parent; it
// follows the shown variant.
void SetBackground(QWidget& widget, TThemeColour colour);
// The background of a text box or list, following the shown variant.
void SetBaseColour(QWidget& widget, TThemeColour colour);
// A style sheet in which "%1" stands for `colour`, kept in the shown variant.
void SetStyleSheetIn(QWidget& widget, const QString& sheet, TThemeColour colour);
// Sets again what the three above set on `widget`, in the shown variant.
void RestyleForVariant(QWidget& widget);

// text with its top-left corner at (x, y), neither clipped nor wrapped.
void DrawTextAt(QPainter& canvas, int x, int y, const QString& text);

// Lets "Segoe UI" and "Segoe UI Semibold" fall back to Open Sans (then
// DejaVu Sans) where those faces are not installed. Call once at start-up.
void RegisterFontSubstitutions();

}  // namespace tovik
