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

// `text` without spaces and control characters (every character up to
// code 32) at either end.
QString TrimControls(const QString& text);

// A tooltip that shows `text` as typed: tooltips read anything that looks
// like markup as rich text.
QString PlainToolTip(const QString& text);

// `text` cut to `width` pixels of `font` with "…", and with "&" doubled so a
// button shows it as typed rather than as a mnemonic.
QString ButtonCaption(const QString& text, const QFont& font, int width);

}  // namespace tovik
