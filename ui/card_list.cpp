#include "card_list.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "item_card.h"

namespace tovik {

namespace {

constexpr int kFirstTop = 8;
constexpr int kCardGap = 10;
constexpr int kCardLeft = 16;
constexpr int kCardRightRoom = 36;  // the card's right edge stays clear of the scroll bar
constexpr int kBindMargin = 200;    // pixels above and below the view whose rows keep a card
constexpr int kShortestCard = 58;

const TTodoItems kNoItems;

}  // namespace

TCardList::TCardList(QScrollArea& scroll, std::shared_ptr<const TCardActions> actions)
    : QWidget(nullptr), Scroll_(scroll), Actions_(std::move(actions)), Items_(&kNoItems), Tops_{kFirstTop} {
    setObjectName(QStringLiteral("ListContent"));
    scroll.setWidget(this);
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { BindRows(); });
}

TCardList::~TCardList() = default;

void TCardList::SetItems(const TTodoItems& items, int width) {
    {
        // No bind between the old rows and the new ones.
        const QScopedValueRollback replacing(Binding_, true);
        Retire(Cards_);
        Retire(Spare_);
        RowOfCard_.clear();
        Items_ = &items;
        Shown_ = -1;
        ++Generation_;
        Tops_.assign(1, kFirstTop);
        Tops_.reserve(items.size() + 1);
        for (const TTodoItem& item : items) Tops_.push_back(Tops_.back() + TItemCard::HeightFor(item) + kCardGap);
        TabStop_ = std::clamp(TabStop_, 0, std::max(0, RowCount() - 1));
    }
    BindAgain_ = false;
    setUpdatesEnabled(false);
    Relayout(width);
    setUpdatesEnabled(true);
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

void TCardList::Relayout(int width) {
    Width_ = width;
    // At least as tall as the list area, so that the empty-list text shows.
    resize(width, std::max(Tops_.back(), Scroll_.height()));
    BindRows();
}

QRect TCardList::RowRect(int row) const {
    const auto at = static_cast<size_t>(row);
    return QRect(kCardLeft, Tops_[at], Width_ - kCardRightRoom, Tops_[at + 1] - Tops_[at] - kCardGap);
}

int TCardList::RowsPerPage() const {
    return std::max(1, Scroll_.viewport()->height() / (kShortestCard + kCardGap));
}

int TCardList::RowAtY(int y) const {
    const auto after = std::upper_bound(Tops_.begin(), Tops_.end(), y);
    const int row = static_cast<int>(after - Tops_.begin()) - 1;
    return std::clamp(row, 0, std::max(0, RowCount() - 1));
}

void TCardList::BindRows() {
    // Hiding a card that has the focus moves the focus, and the scroll area
    // may scroll after it: a bind asked for meanwhile runs once this one is
    // done, never inside it.
    if (Binding_) {
        BindAgain_ = true;
        return;
    }
    const QScopedValueRollback binding(Binding_, true);
    constexpr int kMostRounds = 4;
    for (int round = 0; round < kMostRounds; ++round) {
        BindAgain_ = false;
        BindRowsOnce();
        if (!BindAgain_) break;
    }
}

void TCardList::BindRowsOnce() {
    std::vector<int> rows;
    if (RowCount() > 0) {
        const int top = Scroll_.verticalScrollBar()->value();
        const int first = RowAtY(top - kBindMargin);
        const int last = RowAtY(top + Scroll_.height() + kBindMargin);
        for (int row = first; row <= last; ++row) rows.push_back(row);
        for (int pinned : {TabStop_, Shown_})
            if (pinned >= 0 && pinned < RowCount() && (pinned < first || pinned > last))
                rows.insert(std::lower_bound(rows.begin(), rows.end(), pinned), pinned);
    }
    // While a prompt or menu is open, a card may be waiting in a handler
    // that opened it: no card changes its row, new rows get new cards.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        for (int row : RowOfCard_) rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TItemCard*> cards(rows.size(), nullptr);
    for (size_t i = 0; i < Cards_.size(); ++i) {
        const auto kept = std::lower_bound(rows.begin(), rows.end(), RowOfCard_[i]);
        if (kept != rows.end() && *kept == RowOfCard_[i]) {
            cards[static_cast<size_t>(kept - rows.begin())] = Cards_[i];
        } else {
            Cards_[i]->hide();
            Spare_.push_back(Cards_[i]);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!cards[i]) cards[i] = TakeCard(rows[i]);
        cards[i]->setGeometry(RowRect(rows[i]));
        // Only the keyboard gives a card the focus: a click on one leaves the caret where it was.
        cards[i]->setFocusPolicy(rows[i] == TabStop_ ? Qt::TabFocus : Qt::NoFocus);
    }
    Cards_ = std::move(cards);
    RowOfCard_ = std::move(rows);
}

TItemCard* TCardList::TakeCard(int row) {
    TItemCard* card = nullptr;
    if (Spare_.empty()) {
        card = new TItemCard(this, ItemAt(row), Actions_);
    } else {
        card = Spare_.back();
        Spare_.pop_back();
        card->Rebind(ItemAt(row));
    }
    card->setGeometry(RowRect(row));
    card->show();
    return card;
}

int TCardList::RowOf(const TItemCard* card) const {
    const auto at = std::find(Cards_.begin(), Cards_.end(), card);
    return at == Cards_.end() ? -1 : RowOfCard_[static_cast<size_t>(at - Cards_.begin())];
}

int TCardList::FocusedRow() const {
    for (size_t i = 0; i < Cards_.size(); ++i)
        if (Cards_[i]->hasFocus()) return RowOfCard_[i];
    return -1;
}

TItemCard* TCardList::ShowRow(int row, int margin) {
    // As QScrollArea::ensureWidgetVisible does for a card that exists.
    QScrollBar* bar = Scroll_.verticalScrollBar();
    const QRect place = RowRect(row);
    const int viewHeight = Scroll_.viewport()->height();
    if (place.top() - margin < bar->value())
        bar->setValue(place.top() - margin);
    else if (place.bottom() + margin > bar->value() + viewHeight)
        bar->setValue(place.bottom() + margin - viewHeight);
    Shown_ = row;  // keeps its card while the view may not reach it yet (a window not yet shown)
    BindRows();
    return CardOf(row);
}

TItemCard* TCardList::CardOf(int row) const {
    const auto at = std::lower_bound(RowOfCard_.begin(), RowOfCard_.end(), row);
    return at != RowOfCard_.end() && *at == row ? Cards_[static_cast<size_t>(at - RowOfCard_.begin())] : nullptr;
}

TItemCard* TCardList::SetTabStop(int row) {
    TabStop_ = row;
    BindRows();
    return CardOf(row);
}

void TCardList::Retire(std::vector<TItemCard*>& cards) {
    // A card may be running the handler that led here, or waiting in a
    // prompt or menu it opened while a reload arrived; it goes once no
    // handler can be running on it.
    const std::vector<TItemCard*> leaving = std::exchange(cards, {});
    Retired_.insert(Retired_.end(), leaving.begin(), leaving.end());
    for (TItemCard* card : leaving) card->hide();
    if (!Retired_.empty()) QTimer::singleShot(0, this, &TCardList::ReleaseRetired);
}

void TCardList::ReleaseRetired() {
    if (Retired_.empty()) return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(100, this, &TCardList::ReleaseRetired);
        return;
    }
    for (TItemCard* card : std::exchange(Retired_, {})) delete card;
}

}  // namespace tovik
