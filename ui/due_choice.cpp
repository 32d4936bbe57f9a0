/*
 * Asks for a due phrase as free text and shows the chosen one on a button. The phrase is not
 * parsed here; it is only trimmed and passed on.
 */
#include "due_choice.h"

#include <QDateTime>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "prompts.h"
#include "text_utils.h"

namespace tovik {

QString DueCaption() {
    return QStringLiteral("Due\u2026");
}

bool AskDue(QWidget* owner, QString& answer) {
    // Asked on 31 March at 14:05, the prompt offers 1 April at 14:05, with the year in front.
    answer = QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const bool confirmed = InputQuery(
        owner, QStringLiteral("Due date"),
        QStringLiteral("When is it due?\nA date and time, or words like \"friday 9am\" or \"tomorrow\"."), answer);
    // Cancelling clears the offered date, so it cannot be taken for a choice.
    answer = confirmed ? TrimControls(answer) : QString();
    return confirmed;
}

void ShowDueOnButton(QPushButton& button, const QString& due) {
    if (due.isEmpty()) {
        button.setText(DueCaption());
        button.setToolTip(QString());
        button.setAccessibleName(QString());
        return;
    }
    QStyleOptionButton face;
    face.initFrom(&button);
    // The style knows how much of the button its frame and padding leave for the caption.
    const int room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &face, &button).width();
    button.setText(ButtonCaption(due, button.font(), room));
    button.setToolTip(PlainToolTip(due));
    button.setAccessibleName(QStringLiteral("Due ") + due);
}

}  // namespace tovik
