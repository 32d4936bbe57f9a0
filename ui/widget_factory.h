// Controls built in code, each named after its field so that tests and
// accessibility tools find it, and labels that show their text as typed.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "elided_label.h"
#include "tovik_theme.h"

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

// A window's name, caption and client size, on paper in the window font.
inline void SetUpWindow(QWidget& window, const char* name, const QString& caption, int width, int height) {
    window.setObjectName(QLatin1String(name));
    window.setWindowTitle(caption);
    window.resize(width, height);
    SetBackground(window, PaperColour);
    window.setFont(WindowFont());
}

// A window's one status or error line: the text in the colour, hidden when
// empty. A one-line label cuts a longer text and shows it whole in its tooltip.
inline void ShowStatus(QLabel& line, const QString& text, const QColor& colour) {
    if (line.wordWrap())
        line.setText(text);
    else
        ShowElided(line, text, line.width());
    line.setHidden(text.isEmpty());
    SetTextColour(line, colour);
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = MakeChild<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(true);  // Return on a focused button presses that button
    return button;
}

}  // namespace tovik
