/*
 * Cuts a label's text to a pixel width; a text that fits clears any tooltip and accessible name
 * left by a longer one.
 */
#include "elided_label.h"

#include <QFontMetrics>
#include <QLabel>

#include "text_utils.h"

namespace tovik {

void ShowElided(QLabel& label, const QString& text, int room) {
    const QString shown = QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, room);
    const bool cut = shown != text;
    label.setText(shown);
    label.setToolTip(cut ? PlainToolTip(text) : QString());
    label.setAccessibleName(cut ? text : QString());
}

}  // namespace tovik
