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

// The composer's "Due…": asks, gives the caret back to `input` (not to the
// button), and when confirmed puts the answer in `due` and on the button.
// True when confirmed.
bool PickDue(QWidget* owner, QWidget& input, QPushButton& button, QString& due);

// Shows `due` on the button, cut to fit with the whole text in its tooltip,
// or the plain caption when `due` is empty.
void ShowDueOnButton(QPushButton& button, const QString& due);

// Lays the composer's line out in `panel`: the text box, then "Due…" and
// "Add" at the right, each as wide as its caption needs (76 pixels at least).
void PlaceComposer(QWidget& panel, QWidget& input, QPushButton& due, QPushButton& add);

}  // namespace tovik
