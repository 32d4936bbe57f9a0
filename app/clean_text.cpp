/*
 * Makes text fit for a single line by deciding the fate of each UTF-16 unit: kept, turned into a
 * space or dropped. OneLine applies FateOf, Capped shortens without splitting a surrogate pair,
 * and NoticeLines does both for each line by itself.
 */
#include "clean_text.h"

#include <QStringList>

namespace tovik {

namespace {

enum class EFate { Keep, Space, Drop };

EFate FateOf(char16_t c) {
    switch (c) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            return EFate::Space;
        case 0x061C:  // Arabic letter mark
        case 0x200E:  // left-to-right mark
        case 0x200F:  // right-to-left mark
            return EFate::Drop;
        default:
            break;
    }
    // Tab and the line breaks have returned above, so the control range here drops only the rest.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool bidi = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return control || bidi ? EFate::Drop : EFate::Keep;
}

}  // namespace

QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (QChar c : text) {
        switch (FateOf(c.unicode())) {
            case EFate::Keep:
                line += c;
                break;
            case EFate::Space:
                line += QLatin1Char(' ');
                break;
            case EFate::Drop:
                break;
        }
    }
    return line;
}

QString Capped(const QString& text, qsizetype maxChars) {
    if (maxChars <= 0) return QString();
    qsizetype chars = 0;
    qsizetype cut = -1;  // where the last whole character that fits before "…" ends
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
        // With maxChars 3, "abcd" sets cut to 2 at "c" and goes over at "d", giving "ab…"; "abc"
        // never goes over and is returned whole.
        if (chars == maxChars - 1) cut = i;
        if (++chars > maxChars) return text.left(cut) + QChar(0x2026);
    }
    return text;
}

QString NoticeLines(const QString& text) {
    // Split first, as OneLine would turn the breaks into spaces.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = NoticeLine(line);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tovik
