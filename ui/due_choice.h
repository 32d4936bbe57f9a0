// The due phrase an item is added with: the prompt that asks for it and the
// "Due…" button that shows the choice.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace tovik {

// The button's caption while no due phrase is chosen.
QString DueCaption();

// Asks when the item is due, offering tomorrow at this time. True when
// confirmed, with the trimmed answer (empty: no due time) in `answer`.
bool AskDue(QWidget* owner, QString& answer);

// Shows `due` on the button, cut to fit with the whole text in its tooltip,
// or the plain caption when `due` is empty.
void ShowDueOnButton(QPushButton& button, const QString& due);

}  // namespace tovik
