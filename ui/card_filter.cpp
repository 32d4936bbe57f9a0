/*
 * Compares texts by a folded form and words the count that goes with a narrowed list.
 */
#include "card_filter.h"

#include "text_utils.h"

namespace tovik {

QString FoldForFilter(const QString& text) {
    // Compatibility decomposition splits "É" into "E" and a combining accent, so the loop can drop
    // the accent and keep the letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Mark_NonSpacing || kind == QChar::Mark_SpacingCombining || kind == QChar::Mark_Enclosing)
            continue;
        folded += c;
    }
    return folded.toCaseFolded();
}

bool PassesFilter(const TTodoItem& item, const QString& folded) {
    if (folded.isEmpty()) return true;
    // Title and note are searched separately: a match cannot run from one into the other.
    return FoldForFilter(FromUtf8(item.Title)).contains(folded) || FoldForFilter(FromUtf8(item.Notes)).contains(folded);
}

QString OpenCountText(int shown, int open, bool filtering) {
    const QString total = QString::number(open) + QStringLiteral(" open");
    return filtering ? QString::number(shown) + QStringLiteral(" of ") + total : total;
}

}  // namespace tovik
