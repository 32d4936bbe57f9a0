// Text that leaves the program through a terminal, a desktop notification
// or the login entry. Service text may hold anything: escape sequences that
// set a terminal's title, clear its screen or write the clipboard, bidi
// overrides that reorder a line, line breaks that forge a line of their own.
// What cannot be shown as text is taken out before it leaves.
#pragma once

#include <QString>

namespace tovik {

// How much of one piece of text a notification shows.
constexpr qsizetype kNoticeChars = 200;

// `text` as one line: C0 and C1 controls and DEL removed, line breaks and
// tabs as spaces, bidi embeddings, overrides, isolates and marks removed.
QString OneLine(const QString& text);

// At most `maxChars` characters (whole code points), ending in "…" when cut.
QString Capped(const QString& text, qsizetype maxChars);

// One line of a notification: OneLine, capped at kNoticeChars.
inline QString NoticeLine(const QString& text) {
    return Capped(OneLine(text), kNoticeChars);
}

// Each line of `text` as a NoticeLine, the lines kept apart.
QString NoticeLines(const QString& text);

// True when OneLine leaves `text` as it is.
inline bool IsOneLine(const QString& text) {
    return OneLine(text) == text;
}

}  // namespace tovik
