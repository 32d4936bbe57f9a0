// Conversions at the edge between the service's UTF-8 strings and Qt.
#pragma once

#include <string>

#include <QFont>
#include <QString>

namespace tovik {

// The service's UTF-8 text as a QString, and back.
inline QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// Service text set beside other text, between FIRST STRONG ISOLATE and POP
// DIRECTIONAL ISOLATE: a direction override inside it (U+202E) ends with it
// and cannot reorder the rest of the line.
QString Isolated(const QString& text);
inline QString IsolatedUtf8(const std::string& text) {
    return Isolated(FromUtf8(text));
}

// `text` without spaces and control characters (every character up to
// code 32) at either end.
QString TrimControls(const QString& text);

// A tooltip that shows `text` as typed (tooltips read anything that looks
// like markup as rich text), wrapped at a readable width.
QString PlainToolTip(const QString& text);

// `text` broken into lines of at most `width` pixels of `font`, at spaces
// where it can and anywhere in a word longer than a line; after `maxLines`
// lines the last one ends in "…".
QString WrapToLines(const QString& text, const QFont& font, int width, int maxLines);

// `text` cut to `width` pixels of `font` with "…", and with "&" doubled so a
// button shows it as typed rather than as a mnemonic.
QString ButtonCaption(const QString& text, const QFont& font, int width);

}  // namespace tovik
