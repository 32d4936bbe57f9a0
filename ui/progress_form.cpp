/*
 * Runs a small modal dialog in which the user rates effort on five painted blocks and may type a
 * note. A block knows its level and look, and reports hover, leave, click and Space through
 * callbacks; the dialog holds the choice and pushes the look back to the blocks through Redraw.
 * Hovering only previews: Chosen_ changes in BlockClicked alone, and leaving a block repaints from
 * it. Ask reads the note and the choice once the dialog is accepted.
 */
#include "progress_form.h"

#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "text_utils.h"
#include "tovik_theme.h"
#include "widget_factory.h"
#include "window_placement.h"

namespace tovik {

namespace {

// A function rather than a constant, so the translation is looked up at each call, not during
// static initialisation.
QString QuestionText() {
    return QCoreApplication::translate("TfrmProgress", "How much effort was that?");
}
QString ChosenPrefix() {
    return QCoreApplication::translate("TfrmProgress", "How much did you get done just now?  \u00B7  ");
}
// Must agree with the size of Blocks_ and the cases of HintFor: a larger count would index past
// the array.
constexpr int kBlockCount = 5;
constexpr int kNoteLimit = 500;  // characters: a note is a line of what was done, not a report

}  // namespace

TBlock::TBlock(QWidget* parent, int level) : QWidget(parent), Level_(level) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);  // a click leaves the caret in the note
}

void TBlock::SetFilled(bool value) {
    // Redraw sets both flags on all the blocks at each hover, so unchanged ones return here
    // without a repaint.
    if (value == Filled_) return;
    Filled_ = value;
    update();
}

void TBlock::SetHot(bool value) {
    if (value == Hot_) return;
    Hot_ = value;
    update();
}

QColor TBlock::FillColour() const {
    // Redraw sets at most one of the two flags; were both set, the chosen look would win.
    if (Filled_) return AccentColour;
    if (Hot_) return MixColour(AccentColour, PaperColour, 0.55);
    return MixColour(MutedColour, PaperColour, 0.82);
}

void TBlock::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (OnHover) OnHover(this);
}

void TBlock::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnUnhover) OnUnhover(this);
}

void TBlock::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Acts on release inside the block, so a press can be called off by dragging away: Qt sends
    // the release to the pressed widget even when the pointer has left it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
}

void TBlock::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && OnClick) {
        OnClick(this);
        return;
    }
    // Other keys go on to the dialog, which handles Return and Escape.
    QWidget::keyPressEvent(event);
}

void TBlock::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    const QColor fill = FillColour();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setBrush(QBrush(fill, Qt::SolidPattern));
    canvas.setPen(QPen(MixColour(fill, InkColour, 0.12), 1));
    // The half-pixel inset centres the one-pixel outline on the edge pixels: at width 26 it runs
    // from 0.5 to 25.5, so nothing is clipped.
    canvas.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 3, 3);
    if (hasFocus()) {
        // A keyboard user must see which block Space acts on.
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor(InkColour), 1, Qt::DotLine));
        canvas.drawRoundedRect(QRectF(3.5, 3.5, width() - 7.0, height() - 7.0), 2, 2);
    }
}

bool TfrmProgress::Ask(QWidget* owner, const QString& title, QString& note, int& blocks) {
    // Cleared before the dialog opens, so a cancelled one leaves no old values with the caller.
    note.clear();
    blocks = 0;
    auto dialog = std::make_unique<TfrmProgress>(owner, title);
    PlaceOnScreen(*dialog);
    if (dialog->exec() != QDialog::Accepted) return false;
    note = TrimControls(dialog->NoteEdit->text());
    blocks = dialog->Chosen_;
    return true;
}

QString TfrmProgress::HintFor(int n) {
    switch (n) {
        case 1:
            //: The smallest of five sizes of effort; the next are "a bit", "a fair chunk", "a lot", "a big push"
            return QCoreApplication::translate("TfrmProgress", "a little");
        case 2:
            return QCoreApplication::translate("TfrmProgress", "a bit");
        case 3:
            return QCoreApplication::translate("TfrmProgress", "a fair chunk");
        case 4:
            return QCoreApplication::translate("TfrmProgress", "a lot");
        case 5:
            return QCoreApplication::translate("TfrmProgress", "a big push");
        // Zero, meaning nothing chosen, has no hint; BlockClicked shows the question for it
        // instead.
        default:
            return QString();
    }
}

TfrmProgress::TfrmProgress(QWidget* owner, const QString& title) : QDialog(owner) {
    BuildUI(title);
}

void TfrmProgress::BuildUI(const QString& title) {
    SetUpWindow(*this, "frmProgress", QCoreApplication::translate("TfrmProgress", "Add effort"), 430, 210);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* heading = MakePlainLabel(this, "HeadingLabel", title);
    UseDisplayFont(*heading, 13);

    HintLabel = MakePlainLabel(this, "HintLabel", QuestionText());
    UseLabelFont(*HintLabel, 9, false);
    // Wide enough for the longest hint, the window with it where a
    // translation runs longer.
    int hintWidth = CaptionWidth(*HintLabel, QuestionText(), 380, 2);
    for (int n = 1; n <= kBlockCount; ++n)
        hintWidth = std::max(hintWidth, CaptionWidth(*HintLabel, ChosenPrefix() + HintFor(n), 380, 2));
    SetTextColour(*HintLabel, MutedColour);

    for (int n = 1; n <= kBlockCount; ++n) {
        // The dialog owns the blocks as their Qt parent; Blocks_ only points to them. Created
        // before the note and buttons, they come first in the Tab order.
        auto* block = new TBlock(this, n);
        block->setObjectName(QStringLiteral("Block%1").arg(n));
        block->setToolTip(HintFor(n));
        block->OnClick = [this](TBlock* b) { BlockClicked(b); };
        block->OnHover = [this](TBlock* b) { BlockHovered(b); };
        block->OnUnhover = [this](TBlock* b) { BlocksUnhovered(b); };
        Blocks_[n - 1] = block;
    }

    NoteEdit = MakeChild<QLineEdit>(this, "NoteEdit");
    NoteEdit->setPlaceholderText(QCoreApplication::translate("TfrmProgress", "what the effort went on (optional)"));
    NoteEdit->setMaxLength(kNoteLimit);
    NoteEdit->setAccessibleName(QCoreApplication::translate("TfrmProgress", "Effort note"));
    NoteEdit->setAccessibleDescription(NoteEdit->placeholderText());

    //: Button: records the effort chosen
    auto* noteIt = MakeButton(this, "NoteItButton", QCoreApplication::translate("TfrmProgress", "Note it"));
    // Return in the note or on a block presses this button.
    noteIt->setDefault(true);
    connect(noteIt, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = MakeButton(this, "CancelButton", QCoreApplication::translate("TfrmProgress", "Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const int noteItWidth = CaptionWidth(*noteIt, 120);
    const int cancelWidth = CaptionWidth(*cancel, 100);
    // The widest of the minimum, the hint row and the button row, margins included. A hintWidth of
    // 380 gives 24 + 380 + 26 = 430; one of 420 widens the window to 470.
    const int W = std::max({430, 24 + hintWidth + 26, 24 + noteItWidth + 12 + cancelWidth + 24});
    setFixedSize(W, 210);
    Place(*heading, 24, 18, W - 50, 24);
    Place(*HintLabel, 24, 48, hintWidth, 18);
    // Blocks are 26 wide at a step of 32, leaving gaps of 6: the first starts at 24, the fifth at
    // 152.
    for (int n = 1; n <= kBlockCount; ++n) Place(*Blocks_[n - 1], 24 + 32 * (n - 1), 74, 26, 26);
    Place(*NoteEdit, 24, 118, W - 50, 26);
    Place(*noteIt, 24, 164, noteItWidth, 30);
    Place(*cancel, 24 + noteItWidth + 12, 164, cancelWidth, 30);
    NoteEdit->setFocus();
}

// With `hot`, blocks up to `n` show the preview and the choice is hidden; without it `n` is
// ignored and Chosen_ decides. With 2 chosen, hovering block 4 makes blocks 1 to 4 hot and none
// filled; leaving fills 1 and 2 again.
void TfrmProgress::Redraw(int n, bool hot) {
    for (int i = 1; i <= kBlockCount; ++i) {
        Blocks_[i - 1]->SetFilled(!hot && i <= Chosen_);
        Blocks_[i - 1]->SetHot(hot && i <= n);
    }
}

void TfrmProgress::BlockClicked(TBlock* sender) {
    int n = sender->Level();
    // Clicking the chosen level again takes the choice back: with 3 chosen, a click on block 3
    // gives 0 and the question returns, while a click on block 5 gives 5.
    if (n == Chosen_) n = 0;
    Chosen_ = n;
    Redraw(n, false);
    HintLabel->setText(Chosen_ == 0 ? QuestionText() : ChosenPrefix() + HintFor(Chosen_));
}

void TfrmProgress::BlockHovered(TBlock* sender) {
    Redraw(sender->Level(), true);
}

void TfrmProgress::BlocksUnhovered(TBlock*) {
    Redraw(Chosen_, false);
}

}  // namespace tovik
