// The one-line input prompt and the delete confirmation. Every text they
// show is plain text: titles and answers from the service or the user are
// never read as markup or mnemonics.
#pragma once

#include <QString>

class QWidget;

namespace tovik {

// True with the typed text in `value` when confirmed; `value` holds the
// initial text on entry and is unchanged when cancelled.
bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value);

// True only when the user chose Yes (the other button is Cancel).
bool ConfirmDelete(QWidget* parent, const QString& title, const QString& message);

}  // namespace tovik
