#include "prompts.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "text_utils.h"
#include "window_placement.h"

namespace tovik {

namespace {

// A prompt's text: at most this wide and this many lines, so that the
// dialog's edit line and buttons stay in view below a long title.
constexpr int kPromptTextWidth = 460;
constexpr int kPromptLines = 6;

// A prompt's text wraps to a width that leaves the dialog on any screen; a
// longer one is cut, and shows whole in the tooltip.
void FitPromptText(QInputDialog& dialog, const QString& prompt) {
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 80 : kPromptTextWidth;
    const int width = std::max(120, std::min(kPromptTextWidth, room));
    const QString shown = WrapToLines(prompt, dialog.font(), width, kPromptLines);
    dialog.setLabelText(shown);
    if (auto* label = dialog.findChild<QLabel*>())
        label->setToolTip(shown.simplified() == prompt.simplified() ? QString() : PlainToolTip(prompt));
}

void MakeLabelsPlain(QWidget& dialog) {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(nullptr);  // a buddy would turn "&" into a mnemonic
    }
}

// QInputDialog gives its label a buddy when it is shown, which would read
// "&" in the prompt as a mnemonic; its labels are made plain again then.
class PlainInputDialog : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

protected:
    void showEvent(QShowEvent* event) override {
        QInputDialog::showEvent(event);
        MakeLabelsPlain(*this);
        KeepOnScreen(*this);
    }
};

}  // namespace

bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
    PlainInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    FitPromptText(dialog, prompt);
    dialog.setTextValue(value);
    MakeLabelsPlain(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

bool ConfirmDelete(QWidget* parent, const QString& title, const QString& message) {
#ifdef Q_OS_MACOS
    // macOS shows no title on a message box: the question is its text there.
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::Yes | QMessageBox::Cancel, parent);
    box.setInformativeText(message);
#else
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Yes | QMessageBox::Cancel, parent);
#endif
    box.setObjectName(QStringLiteral("ConfirmDelete"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Cancel);
    MakeLabelsPlain(box);
    return box.exec() == QMessageBox::Yes;
}

void AskSendAgain(QWidget* parent, const QString& title, const QString& message,
                  std::function<void(TSendAgainAnswer)> answered) {
    auto* box = new QMessageBox(QMessageBox::Question, title, message, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("AskSendAgain"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QCoreApplication::translate("Prompts", "Send it again?"));
    QPushButton* again = box->addButton(QCoreApplication::translate("Prompts", "Send again"), QMessageBox::AcceptRole);
    QPushButton* dontSend =
        box->addButton(QCoreApplication::translate("Prompts", "Don't send"), QMessageBox::DestructiveRole);
    QPushButton* later = box->addButton(QCoreApplication::translate("Prompts", "Ask later"), QMessageBox::RejectRole);
    again->setObjectName(QStringLiteral("SendAgainButton"));
    dontSend->setObjectName(QStringLiteral("DontSendButton"));
    later->setObjectName(QStringLiteral("AskLaterButton"));
    box->setDefaultButton(again);
    box->setEscapeButton(later);
    MakeLabelsPlain(*box);
    QObject::connect(box, &QMessageBox::finished, box, [box, again, dontSend, answered = std::move(answered)] {
        const QAbstractButton* chosen = box->clickedButton();
        answered(chosen == again      ? TSendAgainAnswer::SendAgain
                 : chosen == dontSend ? TSendAgainAnswer::DontSend
                                      : TSendAgainAnswer::Later);
    });
    box->open();
}

}  // namespace tovik
