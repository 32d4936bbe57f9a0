/*
 * Compares by reducing both sides to one form, so a filter text folded once serves for many items
 * while each title and note is folded on the spot.
 */
#include "card_filter.h"

#include <QCoreApplication>
#include <QLocale>

#include "text_utils.h"

namespace tovik {

QString FoldForFilter(const QString& text) {
    // Form KD splits "É" into "E" and a combining accent; the loop drops the accent and case
    // folding leaves "e". It also turns the ligature "ﬁ" into "fi".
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
    return FoldForFilter(FromUtf8(item.Title)).contains(folded) || FoldForFilter(FromUtf8(item.Notes)).contains(folded);
}

QString OpenCountText(int shown, int open, bool filtering) {
    //: The list's count of open items
    const QString total = QCoreApplication::translate("CardFilter", "%1 open").arg(QLocale().toString(open));
    //: While a filter narrows the list: %1 items shown of "%2 open"
    return filtering ? QCoreApplication::translate("CardFilter", "%1 of %2").arg(QLocale().toString(shown), total)
                     : total;
}

}  // namespace tovik
