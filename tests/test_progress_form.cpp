// The effort dialog: its look, the preview and choice of blocks, and what
// Ask returns for each way of closing it.
#include <functional>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "modal_driver.h"
#include "pixels.h"
#include "progress_form.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Delivers the hover event straight to the block, so no real pointer has to move. sendEvent runs
// the handlers before it returns, so a test can check the looks on its next line, and the event
// may live on the stack.
void Enter(TBlock* block) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), block->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(block, &event);
}
// A plain QEvent is enough, since leaving carries no position.
void Leave(TBlock* block) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(block, &event);
}

// Which blocks are filled (F), previewed (H) or empty (.), 1 to 5.
std::string Looks(const TfrmProgress& dialog) {
    std::string looks;
    // Filled is tested before Hot, so a block that is both reads F. An H therefore also proves
    // that the block is not filled.
    for (int n = 1; n <= 5; ++n) looks += dialog.Block(n)->Filled() ? 'F' : dialog.Block(n)->Hot() ? 'H' : '.';
    return looks;
}

// Finds the label by its object name, so the form has to keep that name for these tests.
QString Hint(const TfrmProgress& dialog) {
    return dialog.findChild<QLabel*>("HintLabel")->text();
}

}  // namespace

TEST(EffortDialog, LayoutAndTexts) {
    TfrmProgress dialog(nullptr, "Call & write");
    EXPECT_EQ(dialog.windowTitle(), "Add effort");
    EXPECT_EQ(dialog.size(), QSize(430, 210));
    // Blocks 1 and 5 fix the whole row: (152 - 24) / 4 gives a step of 32, which is 26 of block
    // and a gap of 6.
    WindowFixture::ExpectPlaced(dialog, {{"HeadingLabel", {24, 18, 380, 24}},
                                         {"HintLabel", {24, 48, 380, 18}},
                                         {"Block1", {24, 74, 26, 26}},
                                         {"Block5", {152, 74, 26, 26}},
                                         {"NoteEdit", {24, 118, 380, 26}},
                                         {"NoteItButton", {24, 164, 120, 30}},
                                         {"CancelButton", {156, 164, 100, 30}}});
    auto* heading = dialog.findChild<QLabel*>("HeadingLabel");
    EXPECT_EQ(heading->text(), "Call & write");
    // With Qt's default format a title that looks like markup would be rendered as rich text.
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(Hint(dialog), "How much effort was that?");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("NoteEdit")->maxLength(), 500);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("NoteEdit")->placeholderText(), "what the effort went on (optional)");
    EXPECT_EQ(dialog.Block(3)->toolTip(), "a fair chunk");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("NoteItButton")->isDefault());
}

TEST(EffortDialog, HintForEachAmount) {
    const char* words[] = {"", "a little", "a bit", "a fair chunk", "a lot", "a big push", ""};
    // 0 and 6 lie just outside the range 1 to 5 and must give an empty text.
    for (int n = 0; n <= 6; ++n) EXPECT_EQ(TfrmProgress::HintFor(n), words[n]) << n;
    // Checked apart from the loop because -1 cannot index the table.
    EXPECT_EQ(TfrmProgress::HintFor(-1), "");
}

TEST(EffortDialog, HoverPreviewsAndClicksChoose) {
    TfrmProgress dialog(nullptr, "t");
    dialog.show();
    QTest::mouseClick(dialog.Block(4), Qt::LeftButton);
    EXPECT_EQ(Looks(dialog), "FFFF.");
    EXPECT_EQ(Hint(dialog), QStringLiteral("How much did you get done just now?  \u00B7  a lot"));

    Enter(dialog.Block(2));
    EXPECT_EQ(Looks(dialog), "HH...") << "the preview replaces the chosen amount";
    Leave(dialog.Block(2));
    EXPECT_EQ(Looks(dialog), "FFFF.");
    EXPECT_EQ(dialog.Chosen(), 4) << "hovering never chooses";

    // The first click moves the choice from 4 to 3. Only the second lands on the block already
    // chosen.
    QTest::mouseClick(dialog.Block(3), Qt::LeftButton);
    QTest::mouseClick(dialog.Block(3), Qt::LeftButton);
    EXPECT_EQ(dialog.Chosen(), 0) << "clicking the last chosen block clears the choice";
    EXPECT_EQ(Looks(dialog), ".....");
    EXPECT_EQ(Hint(dialog), "How much effort was that?");

    // Going from 3 to 5 shows that a click on another block moves the choice and does not clear
    // it.
    QTest::mouseClick(dialog.Block(3), Qt::LeftButton);
    QTest::mouseClick(dialog.Block(5), Qt::LeftButton);
    EXPECT_EQ(dialog.Chosen(), 5);
    QTest::keyClick(dialog.Block(2), Qt::Key_Space);
    EXPECT_EQ(dialog.Chosen(), 2) << "Space on a focused block chooses it";
}

TEST(EffortDialog, ThreeLooksOnARenderedImage) {
    TfrmProgress dialog(nullptr, "t");
    dialog.show();
    QTest::mouseClick(dialog.Block(1), Qt::LeftButton);
    Enter(dialog.Block(3));
    Leave(dialog.Block(3));
    // Block 1 is the chosen one, so sampling it below also shows that the preview covers the
    // filled look.
    dialog.Redraw(2, true);  // blocks 1-2 previewed
    // Set directly on the block, because clicks fill from block 1 upwards and could not put all
    // three looks into one image.
    dialog.Block(5)->SetFilled(true);
    QImage image = WhiteImage(dialog.width(), dialog.height());
    dialog.render(&image);
    const QColor hot = MixColour(AccentColour, PaperColour, 0.55);
    const QColor empty = MixColour(MutedColour, PaperColour, 0.82);
    EXPECT_EQ(image.pixelColor(24 + 13, 74 + 8), hot);
    // 88 is the left edge of block 3: 24 + 2 * 32. Adding 13 gives the middle of a block 26 wide.
    EXPECT_EQ(image.pixelColor(88 + 13, 74 + 8), empty);
    EXPECT_EQ(image.pixelColor(152 + 13, 74 + 8), AccentColour);
    // Row 74 is the block's top edge. The outline is compared with a tolerance, while the insides
    // must match exactly.
    EXPECT_TRUE(Near(image.pixelColor(152 + 13, 74), MixColour(AccentColour, InkColour, 0.12), 12)) << "outline";
}

TEST(EffortDialog, AClickOnABlockLeavesTheCaretInTheNote) {
    TfrmProgress dialog(nullptr, "t");
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Qt reports no focus widget until one of the program's windows is active, so the focus checks
    // have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* note = dialog.findChild<QLineEdit*>("NoteEdit");
    ASSERT_EQ(QApplication::focusWidget(), note);
    QTest::mouseClick(dialog.Block(3), Qt::LeftButton);
    // The keys go to whichever widget has the focus, not to the note by name. Otherwise the test
    // would pass even if the click had moved the focus to the block.
    QTest::keyClicks(QApplication::focusWidget(), "phoned the bank");
    EXPECT_EQ(dialog.Chosen(), 3);
    EXPECT_EQ(note->text(), "phoned the bank") << "typing after a click goes into the note";
}

TEST(EffortDialog, AskReturnsWhatTheUserChose) {
    struct Row {
        const char* name;
        std::function<void(TfrmProgress*)> answer;
        bool result;
        QString note;
        int blocks;
    };
    auto note = [](TfrmProgress* d, const QString& text) { d->findChild<QLineEdit*>("NoteEdit")->setText(text); };
    // The answers capture the note helper by reference, so the table must not outlive it.
    const Row rows[] = {
        {"Return",
         [&](TfrmProgress* d) {
             QTest::mouseClick(d->Block(3), Qt::LeftButton);
             // Blanks and tabs at both ends are dropped, so this comes back as "phoned".
             note(d, " \t phoned  ");
             QTest::keyClick(d->findChild<QLineEdit*>("NoteEdit"), Qt::Key_Return);
         },
         true, "phoned", 3},
        {"Note it without blocks",
         [&](TfrmProgress* d) {
             // A note of blanks alone comes back empty, and with no block chosen the dialog still
             // counts as accepted.
             note(d, "   ");
             d->findChild<QPushButton*>("NoteItButton")->click();
         },
         true, "", 0},
        {"Escape",
         [&](TfrmProgress* d) {
             // Both a block and a note are set first, so the empty results show that Escape
             // discards them.
             QTest::mouseClick(d->Block(2), Qt::LeftButton);
             note(d, "x");
             QTest::keyClick(d, Qt::Key_Escape);
         },
         false, "", 0},
        {"Cancel", [](TfrmProgress* d) { d->findChild<QPushButton*>("CancelButton")->click(); }, false, "", 0},
        {"close box", [](TfrmProgress* d) { d->close(); }, false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModalDriver driver;
        // Has to be set up before Ask, which does not return until the dialog is closed.
        driver.WhenModal([&](QWidget* w) { row.answer(dynamic_cast<TfrmProgress*>(w)); });
        // Neither starting value is expected in any row, so Ask must write both outputs, even when
        // the dialog is cancelled.
        QString noteOut = "stale";
        int blocksOut = 9;
        EXPECT_EQ(TfrmProgress::Ask(nullptr, "t", noteOut, blocksOut), row.result);
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(noteOut, row.note);
        EXPECT_EQ(blocksOut, row.blocks);
    }
    // Ask is given no parent, so a dialog left alive would still be listed among the top-level
    // windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TfrmProgress*>(window), nullptr) << "every dialog was freed";
}
