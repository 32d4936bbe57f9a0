// The one-line input prompt and the delete confirmation. Every text they
// show is plain text: titles and answers from the service or the user are
// never read as markup or mnemonics.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace tovik {

// True with the typed text in `value` when confirmed; `value` holds the
// initial text on entry and is unchanged when cancelled.
bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value);

// True only when the user chose Yes (the other button is Cancel).
bool ConfirmDelete(QWidget* parent, const QString& title, const QString& message);

// What the user answered to a change that may not have been sent.
enum class TSendAgainAnswer { SendAgain, DontSend, Later };

// Asks, without waiting, whether the change `message` names is to be sent
// again; `answered` hears the choice when the box closes (Escape: Later).
// The box is deleted when it closes.
void AskSendAgain(QWidget* parent, const QString& title, const QString& message,
                  std::function<void(TSendAgainAnswer)> answered);

}  // namespace tovik
