/*
 * Asks for an item's due phrase and shows the choice on the composer's button. PickDue runs
 * AskDue, then hands a confirmed phrase to ShowDueOnButton, which cuts it to the width that
 * PlaceComposer gave the button.
 */
#include "due_choice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "prompts.h"
#include "text_utils.h"
#include "widget_factory.h"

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
    // Cancelling and confirming an empty box both leave an empty answer; only the return value
    // tells them apart.
    answer = confirmed ? TrimControls(answer) : QString();
    return confirmed;
}

bool PickDue(QWidget* owner, QWidget& input, QPushButton& button, QString& due) {
    QString answer;
    const bool confirmed = AskDue(owner, answer);
    // Comes before the check, so the caret returns after a cancel too.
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

void PlaceComposer(QWidget& panel, QWidget& input, QPushButton& due, QPushButton& add) {
    constexpr int kButtonWidth = 76;
    const int addWidth = CaptionWidth(add, kButtonWidth);
    // Measured from the plain caption, not the phrase now shown, so a long phrase cannot widen the
    // button.
    const int dueWidth = CaptionWidth(due, DueCaption(), kButtonWidth);
    // Worked from the right: a panel 428 wide with two 76-pixel buttons puts "Add" at 340 and
    // "Due…" at 256, leaving 238 for the text box.
    const int addLeft = panel.width() - 12 - addWidth;
    const int dueLeft = addLeft - 8 - dueWidth;
    Place(add, addLeft, 8, addWidth, 28);
    Place(due, dueLeft, 8, dueWidth, 28);
    Place(input, 12, 12, std::max(0, dueLeft - 6 - 12), 22);
}

}  // namespace tovik
