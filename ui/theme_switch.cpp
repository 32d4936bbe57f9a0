/*
 * Switches the whole program between the light and dark variants. ShowThemeVariant first saves the
 * platform's palette, then records the variant, replaces the application palette and finally walks
 * over all widgets. That order matters, because the restyling looks up its colours by the recorded
 * variant.
 */
#include "theme_switch.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tovik {

namespace {

// The controls' palette as the platform gave it, kept at the first switch.
const QPalette& PlatformPalette() {
    // Filled on the first call only, so that call must come before any setPalette of ours.
    static const QPalette platform = QApplication::palette();
    return platform;
}

}  // namespace

QPalette DarkControlsPalette() {
    // Reads the dark table directly, whichever variant is shown.
    const auto dark = [](TThemeColour colour) { return colour.In(TThemeVariant::Dark); };
    const QColor paper = dark(PaperColour);
    const QColor surface = dark(SurfaceColour);
    const QColor ink = dark(InkColour);
    const QColor muted = dark(MutedColour);
    // Slightly lighter than the surface: red goes from 38 towards 242 by 0.08, giving 54.
    const QColor button = MixColour(surface, ink, 0.08);
    QPalette palette(ink, button, MixColour(button, ink, 0.2), paper, MixColour(button, paper, 0.5), ink, surface);
    palette.setColor(QPalette::Window, paper);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, MixColour(surface, paper, 0.5));
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, dark(AccentColour));
    palette.setColor(QPalette::HighlightedText, paper);
    palette.setColor(QPalette::Link, dark(AccentColour));
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, ink);
    // Comes last, because setColor without a group writes the disabled group too and would undo
    // these.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, MixColour(muted, paper, 0.3));
    return palette;
}

void ShowThemeVariant(TThemeVariant variant) {
    if (variant == ShownVariant()) return;
    // Called for its side effect: without it, the first return to light would save the dark
    // palette as the platform's.
    PlatformPalette();
    SetShownVariant(variant);
    QApplication::setPalette(variant == TThemeVariant::Dark ? DarkControlsPalette() : PlatformPalette());
    for (QWidget* widget : QApplication::allWidgets()) {
        // The application palette doesn't replace colours set on a widget itself, so those are set
        // again here.
        RestyleForVariant(*widget);
        widget->update();
    }
}

}  // namespace tovik
