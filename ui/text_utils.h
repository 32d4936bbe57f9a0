// Conversions at the edge between the service's UTF-8 strings and Qt.
#pragma once

#include <string>

#include <QString>

namespace tovik {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}

// `text` without spaces and control characters (every character up to
// code 32) at either end.
QString TrimControls(const QString& text);

}  // namespace tovik
