#include "due_choice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "prompts.h"
#include "text_utils.h"

namespace tovik {

QString DueCaption() {
    return QCoreApplication::translate("DueChoice", "Due\u2026");
}

bool AskDue(QWidget* owner, QString& answer) {
    answer = QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const bool confirmed =
        InputQuery(owner, QCoreApplication::translate("DueChoice", "Due date"),
                   QCoreApplication::translate(
                       "DueChoice", "When is it due?\nA date and time, or words like \"friday 9am\" or \"tomorrow\"."),
                   answer);
    answer = confirmed ? TrimControls(answer) : QString();
    return confirmed;
}

bool PickDue(QWidget* owner, QWidget& input, QPushButton& button, QString& due) {
    QString answer;
    const bool confirmed = AskDue(owner, answer);
    input.setFocus(Qt::OtherFocusReason);
    if (!confirmed) return false;
    due = answer;
    ShowDueOnButton(button, answer);
    return true;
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
    const int room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &face, &button).width();
    button.setText(ButtonCaption(due, button.font(), room));
    button.setToolTip(PlainToolTip(due));
    button.setAccessibleName(QCoreApplication::translate("DueChoice", "Due %1").arg(due));
}

}  // namespace tovik
