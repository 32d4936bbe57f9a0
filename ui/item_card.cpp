/*
 * Paints one item as a card and turns mouse, keyboard and menu input into calls on the shared
 * actions. The Do methods are the one way out to the window, whichever input began them. Painting
 * works from the card's own copy of the item, which Rebind replaces, and HeightFor must agree with
 * the rows that paintEvent and its helpers draw. Drawing uses left-to-right coordinates, mirrored
 * as a whole for right-to-left layouts, while hit tests use the mirrored rectangles.
 */
#include "item_card.h"

#include <algorithm>
#include <utility>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "text_utils.h"
#include "tovik_theme.h"

namespace tovik {

namespace {

constexpr int kTextLeft = 46;  // right of the circle (8 to 39) and a gap
// Effort blocks drawn at most; more show as "+n" after them, so a long
// effort never runs into the label beside it.
constexpr int kMaxBlocks = 10;

int TextWidth(const QPainter& canvas, const QString& text) {
    return QFontMetrics(canvas.font()).horizontalAdvance(text);
}

// Only the letters a to z become capitals; everything else stays.
QString AsciiUpper(const std::string& text) {
    // Works on UTF-8 bytes: the bytes of a multi-byte character lie outside a to z, so they pass
    // through whole.
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return FromUtf8(upper);
}

// "3 updates": a card shows the count only past one.
QString UpdatesText(int count) {
    return QCoreApplication::translate("TItemCard", "%n updates", nullptr, count);
}

}  // namespace

// The actions pointer must not be null: the Do methods test the entry they call, not the pointer.
TItemCard::TItemCard(QWidget* parent, const TTodoItem& item, std::shared_ptr<const TCardActions> actions)
    : QWidget(parent), Item_(item), Actions_(std::move(actions)) {
    setObjectName(QStringLiteral("ItemCard"));
    // Without tracking, moves arrive only while a button is held, and the pointing hand would not
    // show on hover.
    setMouseTracking(true);
    // Only the keyboard gives a card the focus (the list window makes one card
    // its tab stop): a click leaves the caret in the composer.
    setFocusPolicy(Qt::NoFocus);
}

// The three extras add up independently: a due label and a note give 58 + 16 + 18 = 92, and effort
// as well makes 112. The tag row counts once, however many of its marks the item has. A changed
// row height here needs the matching offsets in paintEvent and PaintProgress.
int TItemCard::HeightFor(const TTodoItem& item) {
    constexpr int kTagRowHeight = 16;  // the due label, "Urgent" or the calendar mark
    constexpr int kNoteRowHeight = 18;
    constexpr int kProgressRowHeight = 20;
    int height = kBaseHeight;
    if (!item.DueLabel.empty() || item.Urgent || item.InCalendar) height += kTagRowHeight;
    if (!item.Notes.empty()) height += kNoteRowHeight;
    if (item.HasProgress()) height += kProgressRowHeight;
    return height;
}

// Changes the content only. The new item may need another height, so the caller sets the bounds
// again.
void TItemCard::Rebind(const TTodoItem& item) {
    Item_ = item;
    // A press begun on the old item must not finish the new one on release.
    CirclePressed_ = false;
    delete std::exchange(Menu_, nullptr);  // its entries follow the item
    update();
}

QMenu* TItemCard::Menu() {
    if (!Menu_) BuildMenu();
    return Menu_;
}

// The entries are fixed when the menu is built, so the calendar entry depends on the item held at
// that moment. The menu is a child of the card and goes with it.
void TItemCard::BuildMenu() {
    Menu_ = new QMenu(this);
    Menu_->setObjectName(QStringLiteral("Menu"));
    //: Menu entry: marks the item as done
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Done"), this, &TItemCard::DoComplete);
    //: Menu entry: moves the item out of the way until tomorrow
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Snooze a day"), this, &TItemCard::DoSnooze);
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Add Effort\u2026"), this, &TItemCard::DoProgress);
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Edit\u2026"), this, &TItemCard::DoEdit);
    if (!Item_.DueAt.empty())
        Menu_->addAction(QCoreApplication::translate("TItemCard", "Add to calendar"), this, &TItemCard::DoCalendar);
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Email a copy to\u2026"), this, &TItemCard::DoCopy);
    Menu_->addSeparator();
    Menu_->addAction(QCoreApplication::translate("TItemCard", "Delete"), this, &TItemCard::DoDelete);
}

// Shared by the circle, the menu and the Space key. The test matters in each Do method, as calling
// an empty std::function throws.
void TItemCard::DoComplete() {
    if (Actions_->Complete) Actions_->Complete(Item_);
}
void TItemCard::DoSnooze() {
    if (Actions_->Snooze) Actions_->Snooze(Item_, "1d");
}
void TItemCard::DoProgress() {
    // This entry takes the item by value, so the item stays the same through a prompt even if the
    // card is rebound meanwhile.
    if (Actions_->RecordProgress) Actions_->RecordProgress(Item_);
}
void TItemCard::DoEdit() {
    // Passes a reference to Item_, which a Rebind overwrites. An action that waits for an answer
    // has to copy what it needs first, as EditItem in ui/main_form.cpp does.
    if (Actions_->Edit) Actions_->Edit(Item_);
}
void TItemCard::DoCalendar() {
    if (Actions_->Calendar) Actions_->Calendar(Item_);
}
void TItemCard::DoCopy() {
    if (Actions_->Copy) Actions_->Copy(Item_);
}
void TItemCard::DoDelete() {
    if (Actions_->Delete) Actions_->Delete(Item_);
}

// The circle finishes its item when a press that began inside it is
// released inside it. The second click of a double-click never does: the
// list reloads between the clicks, and that click lands on whatever card
// now lies under the pointer.
void TItemCard::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    // Set on each left press, so a press elsewhere on the card also clears an earlier mark.
    CirclePressed_ = CircleRect().contains(point);
    if (DotsRect().contains(point)) OpenMenuBelow();
}

// QWidget's own handler would pass this on to mousePressEvent and mark the circle again. Leaving
// it out keeps the mark clear, so the release that follows does nothing.
void TItemCard::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    CirclePressed_ = false;
}

void TItemCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const bool finish = CirclePressed_ && CircleRect().contains(event->position().toPoint());
    CirclePressed_ = false;
    // Comes last, with the mark already cleared: the action may reload the list and give this card
    // another item.
    if (finish) DoComplete();
}

void TItemCard::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (CircleRect().contains(point) || DotsRect().contains(point))
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void TItemCard::OpenMenuBelow() {
    // QRect's bottom is the last row inside it, so one more is the first row below. On a card 400
    // wide the dots span 364 to 395 across and 8 to 39 down, and the menu opens at 364, 40. popup
    // returns at once, without waiting for a choice.
    Menu()->popup(mapToGlobal(isRightToLeft() ? DotsRect().bottomRight() + QPoint(0, 1)
                                              : QPoint(DotsRect().left(), DotsRect().bottom() + 1)));
}

// Space finishes, Delete asks to delete, the Menu key or Shift+F10 opens the
// menu; moving between cards is the list's business.
void TItemCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        DoComplete();
    } else if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        DoDelete();
    } else if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        OpenMenuBelow();
    } else {
        // The base class ignores the key, which lets it travel on to the parent widget. Space or
        // Delete with a modifier takes this way too.
        QWidget::keyPressEvent(event);
    }
}

// paintEvent draws the focus frame from hasFocus(), so gaining and losing the focus both need a
// repaint.
void TItemCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TItemCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Follows the painted order, with the waiting state moved to the front. An urgent, overdue item 12
// with a change waiting and the due label "Friday" reads "changed, waiting to send, number 12,
// overdue, due Friday, urgent". An item still to be added has no number yet, so its waiting state
// is all that is said.
QString TItemCard::SpokenDetailsOf(const TTodoItem& item) {
    if (item.Waiting == TItemWaiting::ToAdd) return QCoreApplication::translate("TItemCard", "waiting to send");
    //: The item's number, as a screen reader says it
    QStringList words{QCoreApplication::translate("TItemCard", "number %1").arg(item.Ref)};
    if (item.Waiting == TItemWaiting::ToFinish)
        words.prepend(QCoreApplication::translate("TItemCard", "finished, waiting to send"));
    if (item.Waiting == TItemWaiting::ToDelete)
        words.prepend(QCoreApplication::translate("TItemCard", "deleted, waiting to send"));
    if (item.Waiting == TItemWaiting::ToChange)
        words.prepend(QCoreApplication::translate("TItemCard", "changed, waiting to send"));
    if (!item.Code.empty()) words << IsolatedUtf8(item.Code);
    if (item.LongTerm) words << QCoreApplication::translate("TItemCard", "long term");
    if (!item.DueLabel.empty())
        words << (item.Overdue ? QCoreApplication::translate("TItemCard", "overdue, due %1")
                               : QCoreApplication::translate("TItemCard", "due %1"))
                     .arg(IsolatedUtf8(item.DueLabel));
    if (item.Urgent) words << QCoreApplication::translate("TItemCard", "urgent");
    // A stale calendar entry replaces the "in calendar" words; PaintMetaLine makes the same choice
    // for its badges.
    if (item.CalendarStale)
        words << QCoreApplication::translate("TItemCard", "calendar out of date");
    else if (item.InCalendar)
        words << QCoreApplication::translate("TItemCard", "in calendar");
    if (item.HasProgress()) {
        // Speaks the full total, where PaintProgress draws ten blocks at most.
        if (item.ProgressBlocksTotal > 0)
            words << QCoreApplication::translate("TItemCard", "%n blocks of effort", nullptr, item.ProgressBlocksTotal);
        if (!item.ProgressNote.empty()) words << IsolatedUtf8(item.ProgressNote);
        if (!item.ProgressLabel.empty()) words << IsolatedUtf8(item.ProgressLabel);
        if (item.ProgressCount > 1) words << UpdatesText(item.ProgressCount);
    }
    if (!item.Notes.empty())
        words << QCoreApplication::translate("TItemCard", "note: %1").arg(IsolatedUtf8(item.Notes));
    return words.join(QStringLiteral(", "));
}

// The whole title on demand: long titles run under the menu dots.
bool TItemCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The cast holds because Qt sends ToolTip events as QHelpEvent.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), PlainToolTip(FromUtf8(Item_.Title)), this);
        return true;
    }
    return QWidget::event(event);
}

void TItemCard::contextMenuEvent(QContextMenuEvent* event) {
    Menu()->popup(event->globalPos());
}

void TItemCard::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    const int W = width();
    const int H = height();
    const bool goes = Item_.Waiting == TItemWaiting::ToFinish || Item_.Waiting == TItemWaiting::ToDelete;
    // Set before anything is drawn, so the card's background and border fade with the text.
    if (goes) canvas.setOpacity(0.5);
    if (isRightToLeft()) {  // the circle at the right edge, the dots at the left
        // Maps x to W - x for all that follows: the circle drawn from 14.5 to 33.5 lands between W
        // - 33.5 and W - 14.5. This is why the dots below use LogicalDotsRect; DotsRect would
        // mirror them twice.
        canvas.translate(W, 0);
        canvas.scale(-1, 1);
    }

    if (Item_.Overdue) {
        DrawCard(canvas, QRect(0, 0, W, H), 10, MixColour(DangerColour, SurfaceColour, 0.94),
                 MixColour(DangerColour, SurfaceColour, 0.72));
    } else {
        DrawCard(canvas, QRect(0, 0, W, H), 10, SurfaceColour, CardBorderColour);
    }

    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(QColor(MutedColour), 1));
    // The visible circle is 19 pixels across, but CircleRect takes clicks over 32. Both centre on
    // 24, 26, so move them together.
    canvas.drawEllipse(QRectF(14.5, 16.5, 19, 19));

    UseLabelFont(canvas, 10, Item_.Urgent);
    if (goes) {
        QFont crossed = canvas.font();
        crossed.setStrikeOut(true);
        canvas.setFont(crossed);
    }
    canvas.setPen(InkColour);
    DrawTextAt(canvas, kTextLeft, 14, IsolatedUtf8(Item_.Title));

    PaintMetaLine(canvas);
    if (Item_.HasProgress()) PaintProgress(canvas);

    if (!Item_.Notes.empty()) {
        UseLabelFont(canvas, 8, false);
        canvas.setPen(MutedColour);
        canvas.setBrush(Qt::NoBrush);
        // Counted from the bottom edge, so the note stays on the last row whichever rows HeightFor
        // added above it.
        DrawTextAt(canvas, kTextLeft, H - 24, IsolatedUtf8(Item_.Notes));
    }

    UseLabelFont(canvas, 10, true);
    canvas.setPen(MutedColour);
    DrawTextAt(canvas, LogicalDotsRect().left() + 4, LogicalDotsRect().top() + 8, QStringLiteral("\u00B7\u00B7\u00B7"));

    if (hasFocus()) {
        // The keyboard's place in the list.
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor(AccentColour), 2));
        // A 2-pixel pen reaches one pixel to each side of its line, so the inset of 1 keeps the
        // whole frame inside the card. Drawn last, it lies over everything else.
        canvas.drawRoundedRect(QRectF(1, 1, W - 2, H - 2), 9, 9);
    }
}

// Runs from left to right with x as the next free position; each piece drawn moves x past itself
// and a gap.
void TItemCard::PaintMetaLine(QPainter& canvas) {
    UseLabelFont(canvas, 7, true);
    canvas.setPen(MutedColour);
    int x = kTextLeft;
    // A badge as wide as the English words get, or as its text needs.
    const auto badge = [&canvas, &x](int least, const QColor& colour, const QString& text) {
        // Text 40 wide with a least of 57 gives 57, as 40 + 14 is less; text 60 wide gives 74. The
        // corners passed to QRect are both inside it, so the pill covers w + 1 pixels and the step
        // of w + 7 leaves a gap of 6.
        const int w = std::max(least, TextWidth(canvas, text) + 14);
        DrawPill(canvas, QRect(QPoint(x, 34), QPoint(x + w, 49)), colour, text);
        x += w + 7;
    };
    const QString waiting = QCoreApplication::translate("TItemCard", "WAITING TO SEND");
    if (Item_.Waiting == TItemWaiting::ToAdd) {  // no number yet: the service gives it
        badge(107, MutedColour, waiting);
        return;
    }
    const QString number = QStringLiteral("#") + QString::number(Item_.Ref);
    DrawTextAt(canvas, kTextLeft, 36, number);
    x += TextWidth(canvas, number) + 8;
    // Items waiting to be finished or deleted get no badge here: paintEvent already dims them and
    // strikes out the title.
    if (Item_.Waiting == TItemWaiting::ToChange) badge(107, MutedColour, waiting);
    if (!Item_.Code.empty()) {
        UseLabelFont(canvas, 7, false);
        canvas.setPen(FadedTextColour(0.45));
        const QString code = IsolatedUtf8(Item_.Code);
        DrawTextAt(canvas, x, 36, code);
        x += TextWidth(canvas, code) + 8;
        // Back to the bold font before any badge: the badge measures its text with the canvas's
        // current font.
        UseLabelFont(canvas, 7, true);
    }
    if (Item_.LongTerm) badge(73, AccentColour, QCoreApplication::translate("TItemCard", "LONG TERM"));
    if (!Item_.DueLabel.empty()) {
        const QString label = Isolated(AsciiUpper(Item_.DueLabel));
        const int w = TextWidth(canvas, label) + 16;
        if (Item_.Overdue) {
            // The least width grows with the label: a label 40 wide makes w 56 and the least 115,
            // and a longer translation of the word widens the badge further.
            badge(w + 59, DangerColour, QCoreApplication::translate("TItemCard", "OVERDUE \u00B7 %1").arg(label));
        } else {
            // Ends at w - 1 and steps by w + 6, which leaves the same gap of 6 as the badges.
            DrawPill(canvas, QRect(QPoint(x, 34), QPoint(x + w - 1, 49)), MutedColour, label);
            x += w + 6;
        }
    }
    if (Item_.Urgent) badge(57, AccentColour, QCoreApplication::translate("TItemCard", "URGENT"));
    if (Item_.CalendarStale)
        badge(131, DangerColour, QCoreApplication::translate("TItemCard", "CALENDAR OUT OF DATE"));
    else if (Item_.InCalendar)
        badge(85, SuccessColour, QCoreApplication::translate("TItemCard", "IN CALENDAR"));
}

void TItemCard::PaintProgress(QPainter& canvas) {
    // A note below pushes this line up by 18, the height its row adds. With effort alone the card
    // is 78 high and y is 56; with a note it is 96 and y is still 56.
    const int y = Item_.Notes.empty() ? height() - 22 : height() - 40;
    int x = kTextLeft;
    if (Item_.ProgressBlocksTotal > 0) {
        // A total of 13 draws ten blocks and then "+3".
        const int n = std::min(Item_.ProgressBlocksTotal, kMaxBlocks);
        canvas.setBrush(QBrush(AccentColour, Qt::SolidPattern));
        canvas.setPen(QPen(MixColour(AccentColour, InkColour, 0.12), 1));
        for (int i = 0; i < n; ++i) {
            canvas.drawRoundedRect(QRectF(x + 0.5, y + 2.5, 9, 9), 1.5, 1.5);
            x += 12;
        }
        if (Item_.ProgressBlocksTotal > n) {
            UseLabelFont(canvas, 7, true);
            canvas.setPen(AccentColour);
            canvas.setBrush(Qt::NoBrush);
            const QString more = QStringLiteral("+") + QString::number(Item_.ProgressBlocksTotal - n);
            DrawTextAt(canvas, x, y + 1, more);
            x += TextWidth(canvas, more) + 4;
        }
        x += 6;
    }
    UseLabelFont(canvas, 8, false);
    canvas.setPen(MutedColour);
    canvas.setBrush(Qt::NoBrush);
    const QString note = IsolatedUtf8(Item_.ProgressNote);
    DrawTextAt(canvas, x, y, note);
    x += note.isEmpty() ? 8 : TextWidth(canvas, note) + 8;

    canvas.setPen(FadedTextColour(0.35));
    QString label = IsolatedUtf8(Item_.ProgressLabel);
    if (Item_.ProgressCount > 1) label += QStringLiteral(" \u00B7 ") + UpdatesText(Item_.ProgressCount);
    // Cut at the card's edge where a translation's count runs longer.
    DrawTextAt(canvas, x, y, canvas.fontMetrics().elidedText(label, Qt::ElideRight, std::max(0, width() - x - 12)));
}

}  // namespace tovik
