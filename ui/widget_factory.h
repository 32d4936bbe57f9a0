// Controls built in code, each named after its field so that tests and
// accessibility tools find it, and labels that show their text as typed.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace tovik {

template <class T>
T* MakeChild(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Plain text: a text from the service or the user is never read as markup.
inline QLabel* MakePlainLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = MakeChild<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = MakeChild<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

}  // namespace tovik
