#include "prompts.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>

namespace tovik {

namespace {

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
    }
};

}  // namespace

bool InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
    PlainInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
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
