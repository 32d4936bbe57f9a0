// What screen readers see of the painted controls: each item card is a list
// item with its words and its two actions, the card list is a list, and the
// effort blocks are check boxes named by their hint.
#pragma once

namespace tovik {

// Registers the accessible interfaces, once, when the program starts.
void InstallAccessibility();

}  // namespace tovik
