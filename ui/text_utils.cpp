/*
 * Prepares text for labels, tooltips and buttons. PlainToolTip relies on WrapToLines for its line
 * breaks, and ButtonCaption cuts to one line. Both measure in the font the caller or the tooltip
 * uses, so widths are in pixels, not characters.
 */
#include "text_utils.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

namespace tovik {

QString Isolated(const QString& text) {
    return text.isEmpty() ? text : QChar(0x2068) + text + QChar(0x2069);
}

QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    // For a text of nothing but blanks, first reaches last and the result is empty.
    return text.mid(first, last - first);
}

QString PlainToolTip(const QString& text) {
    if (text.isEmpty()) return QString();
    // A readable measure: long titles wrap, and a very long one is cut.
    constexpr int kWidth = 420;
    constexpr int kLines = 16;
    // The conversion escapes markup characters, so a title such as "<b>" appears literally.
    return Qt::convertFromPlainText(WrapToLines(text, QToolTip::font(), kWidth, kLines), Qt::WhiteSpaceNormal);
}

QString WrapToLines(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 16, fifteen lines are taken as laid out and the sixteenth gets everything
        // left over. maxLines must be at least 1, or this never matches and nothing is cut.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

QString ButtonCaption(const QString& text, const QFont& font, int width) {
    // Cutting comes before doubling: the width is measured on what the button shows, and no "&&"
    // pair can be split.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace tovik
