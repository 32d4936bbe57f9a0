#include "prompts.h"

#include <algorithm>

#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include "text_utils.h"
#include "window_placement.h"

namespace tovik {

namespace {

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

}  // namespace tovik
