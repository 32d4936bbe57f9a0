/*
 * Runs the text prompt and the delete confirmation as real modal dialogs, and checks what they
 * show and what they return. Each test first hands the driver a callback, then makes the blocking
 * call. The callback reads the labels and answers the dialog, and the results are checked once the
 * call returns.
 */
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "modal_driver.h"
#include "prompts.h"

using namespace tovik;
using tovik::test::ModalDriver;

namespace {

// Each part would change if interpreted: the tag as an image, the entity as a bare ampersand, and
// "&Pay" as a shortcut.
const QString kHostile = QStringLiteral("<img src=x>&amp; &Pay");

// The texts of the dialog's labels, each required to be plain text.
QStringList PlainLabelTexts(QWidget* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // QLabel treats an ampersand as a shortcut marker only when it has a buddy.
        EXPECT_EQ(label->buddy(), nullptr);
        texts << label->text();
    }
    return texts;
}

}  // namespace

TEST(Prompts, InputQueryShowsItsTextsLiterallyAndReturnsTheAnswer) {
    ModalDriver driver;
    QStringList labels;
    QString initial;
    driver.WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        labels = PlainLabelTexts(dialog);
        initial = dialog->textValue();
        EXPECT_EQ(dialog->windowTitle(), "Edit item");
        dialog->setTextValue(QStringLiteral("  new text "));
        dialog->accept();
    });
    // The value goes both ways: it fills the field at first and receives the answer, whose outer
    // spaces are kept.
    QString value = kHostile;
    EXPECT_TRUE(InputQuery(nullptr, QStringLiteral("Edit item"), kHostile, value));
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(labels.contains(kHostile));
    EXPECT_EQ(initial, kHostile);
    EXPECT_EQ(value, "  new text ");

    driver.WhenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    // After a rejection the caller's value must be left as it was.
    value = QStringLiteral("kept");
    EXPECT_FALSE(InputQuery(nullptr, QStringLiteral("t"), QStringLiteral("p"), value));
    EXPECT_EQ(value, "kept");
}

TEST(Prompts, ConfirmDeleteIsYesOrCancel) {
    struct Row {
        QMessageBox::StandardButton press;
        bool expected;
    };
    for (const Row& row : {Row{QMessageBox::Yes, true}, Row{QMessageBox::Cancel, false}}) {
        ModalDriver driver;
        QStringList labels;
        driver.WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            labels = PlainLabelTexts(box);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::Cancel);
            // Pressing the real button tests how the prompt maps it to its result.
            box->button(row.press)->click();
        });
        EXPECT_EQ(ConfirmDelete(nullptr, QStringLiteral("Delete this item?"), kHostile), row.expected);
        EXPECT_TRUE(labels.contains(kHostile));
    }
}
