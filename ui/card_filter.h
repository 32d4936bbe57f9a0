// Which items a filter text lets through: those whose title or note holds
// the text, whatever its case and accents.
#pragma once

#include <QString>

#include "tovik_models.h"

namespace tovik {

// `text` in the form the filter compares: case folded, accents and other
// combining marks removed ("Érable" and "erable" fold alike).
QString FoldForFilter(const QString& text);

// True when `folded` (from FoldForFilter) is empty or occurs in the item's
// title or note.
bool PassesFilter(const TTodoItem& item, const QString& folded);

// "3 of 12 open" while a filter narrows the list, else "12 open".
QString OpenCountText(int shown, int open, bool filtering);

}  // namespace tovik
