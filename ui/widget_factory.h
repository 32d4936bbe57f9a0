// Controls built in code, each named after its field so that tests and
// accessibility tools find it, and labels that show their text as typed.
#pragma once

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStyle>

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
// In a right-to-left layout every text starts at the right edge, a name in
// Latin letters too (a label would otherwise align it by its own letters).
inline QLabel* MakePlainLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = MakeChild<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    if (label->isRightToLeft()) label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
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

// Return or Enter pressed: what a control watched by a window takes as "do it".
inline bool IsEnterPress(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

inline QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = MakeChild<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(true);  // Return on a focused button presses that button
    return button;
}

// Puts `widget` at `logical` in its parent, counted from the parent's right
// edge where the parent lays out right to left.
inline void Place(QWidget& widget, const QRect& logical) {
    const QWidget* parent = widget.parentWidget();
    widget.setGeometry(parent ? QStyle::visualRect(parent->layoutDirection(), parent->rect(), logical) : logical);
}

inline void Place(QWidget& widget, int x, int y, int width, int height) {
    Place(widget, QRect(x, y, width, height));
}

// The width a control gets for `text`: `least`, what the English words are
// given, or the text's own width and `padding` on either side where a
// translation runs longer.
inline int CaptionWidth(const QWidget& control, const QString& text, int least, int padding = 10) {
    return std::max(least, control.fontMetrics().horizontalAdvance(text) + 2 * padding);
}

inline int CaptionWidth(const QAbstractButton& button, int least) {
    return CaptionWidth(button, button.text(), least);
}

}  // namespace tovik
