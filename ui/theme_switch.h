// Redraws the program in the light or the dark variant of its theme: the
// palette of Qt's own controls, the colours each window gave its widgets,
// and every painted surface.
#pragma once

#include "tovik_theme.h"

namespace tovik {

// Nothing happens when `variant` is already shown. The light variant gives
// the controls back the palette they had before the first switch.
void ShowThemeVariant(TThemeVariant variant);

// The palette of Qt's own controls (buttons, text boxes, menus, scroll bars) in the dark variant.
QPalette DarkControlsPalette();

}  // namespace tovik
