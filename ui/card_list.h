// The list's content: one row per item it is handed, stacked 10 px apart.
// Only the rows in view, a margin around them and the keyboard's row have a
// card; scrolling hands the cards of rows that left the view to rows that
// came into it. The arrow keys, Home, End and the page keys move between
// the cards, and the keyboard's row stays across a change of rows.
#pragma once

#include <memory>
#include <vector>

#include <QRect>
#include <QWidget>

#include "tovik_models.h"

class QKeyEvent;
class QScrollArea;

namespace tovik {

class TItemCard;
struct TCardActions;

class TCardList : public QWidget {
public:
    // Becomes the scroll area's content.
    TCardList(QScrollArea& scroll, std::shared_ptr<const TCardActions> actions);
    ~TCardList() override;

    // The rows to show, in order. The list keeps a reference: `items` must
    // stay unchanged until the next call. The cards of the earlier rows go
    // once no handler can be running on them; a card that had the focus
    // hands it to the card of the same row.
    void SetItems(const TTodoItems& items, int width);
    // The controls Tab passes through just before and just after the list.
    void SetTabNeighbours(QWidget* before, QWidget* after);
    // A new width; the cards there are are moved and widened.
    void Relayout(int width);

    int RowCount() const { return static_cast<int>(Items_->size()); }
    const TTodoItem& ItemAt(int row) const { return (*Items_)[static_cast<size_t>(row)]; }
    // Where a row lies in the list's content.
    QRect RowRect(int row) const;
    // How many of the shortest rows fit in the view.
    int RowsPerPage() const;

    // The cards that exist, by row.
    const std::vector<TItemCard*>& Cards() const { return Cards_; }
    int RowOf(const TItemCard* card) const;
    int FocusedRow() const;
    // The card of a row, scrolled into view (within `margin` pixels) first.
    TItemCard* ShowRow(int row, int margin = 8);
    // The row the keyboard reaches from outside the list: it keeps its card
    // while scrolled away, and it is the only card that takes the focus.
    int TabStop() const { return TabStop_; }
    // Makes `row` (kept within the rows) the tab stop; with `takeFocus` the
    // keyboard moves to its card, scrolled into view.
    void FocusRow(int row, bool takeFocus);
    // The row showing the item `id`, or -1.
    int RowOfItem(int32_t id) const;

    // Each change of rows gets a new number (for what keeps per-row state).
    int Generation() const { return Generation_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool MoveFocus(int key);
    TItemCard* SetTabStop(int row);
    // Gives a card to every row in view (and the margin) and takes it from the others.
    void BindRows();
    void BindRowsOnce();
    int RowAtY(int y) const;
    TItemCard* CardOf(int row) const;
    TItemCard* TakeCard(int row);
    void Retire(std::vector<TItemCard*>& cards);
    void ReleaseRetired();

    QScrollArea& Scroll_;
    std::shared_ptr<const TCardActions> Actions_;
    const TTodoItems* Items_;
    std::vector<int> Tops_;       // the top of every row, and one past the last
    std::vector<int> RowOfCard_;  // parallel to Cards_
    std::vector<TItemCard*> Cards_;
    std::vector<TItemCard*> Spare_;    // hidden, ready for a row that comes into view
    std::vector<TItemCard*> Retired_;  // hidden, deleted once no handler can run on them
    QWidget* TabBefore_ = nullptr;
    QWidget* TabAfter_ = nullptr;
    int Width_ = 0;
    int TabStop_ = 0;
    int Shown_ = -1;  // the row last scrolled to
    int Generation_ = 0;
    bool Binding_ = false;    // rows are being bound or replaced
    bool BindAgain_ = false;  // a bind was asked for meanwhile
};

}  // namespace tovik
