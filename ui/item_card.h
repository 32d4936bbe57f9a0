// One open item painted as a card: the done circle, the title, a meta line
// of number, code and badges, optional effort and notes lines, and the menu
// dots.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QRect>
#include <QStyle>
#include <QWidget>

#include "tovik_models.h"

class QMenu;

namespace tovik {

// What a card can ask of the window that shows it. Any entry may be empty.
// Each is handed the card's own copy of its item: an answer may hold two
// items of one id, and a lookup by id would find the first.
struct TCardActions {
    std::function<void(const TTodoItem& item)> Complete;
    std::function<void(const TTodoItem& item, const std::string& duration)> Snooze;
    std::function<void(TTodoItem item)> RecordProgress;
    std::function<void(const TTodoItem& item)> Edit;
    std::function<void(const TTodoItem& item)> Calendar;
    std::function<void(const TTodoItem& item)> Copy;
    std::function<void(const TTodoItem& item)> Delete;
};

class TItemCard : public QWidget {
public:
    // The caller gives the card its bounds. The actions are shared by every
    // card of one list.
    TItemCard(QWidget* parent, const TTodoItem& item, std::shared_ptr<const TCardActions> actions);

    // The height of a card with its title alone; every other card is taller.
    static constexpr int kBaseHeight = 58;
    // The card height for an item: 58, 74, 76, 78, 92, 94, 96 or 112.
    static int HeightFor(const TTodoItem& item);

    // Where the circle and the menu dots are, at the right and the left
    // edge where the card reads right to left.
    QRect CircleRect() const { return Visual(QRect(QPoint(8, 10), QPoint(39, 41))); }
    QRect DotsRect() const { return Visual(LogicalDotsRect()); }

    const TTodoItem& Item() const { return Item_; }
    // Shows another item: a list hands the card of a row scrolled away to a
    // row scrolled into view. Its menu, if built, goes. An item waiting to be
    // added shows a "WAITING TO SEND" badge; one waiting to be finished is
    // crossed through and dimmed.
    void Rebind(const TTodoItem& item);
    // The item's menu, built the first time it is asked for.
    QMenu* Menu();

    // What a click on the circle does; the menu opened below the dots.
    void Finish() { DoComplete(); }
    void OpenMenuBelow();
    // The meta, effort and notes lines in words, for a screen reader.
    QString SpokenDetails() const { return SpokenDetailsOf(Item_); }
    static QString SpokenDetailsOf(const TTodoItem& item);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect LogicalDotsRect() const { return QRect(QPoint(width() - 36, 8), QPoint(width() - 5, 39)); }
    QRect Visual(const QRect& logical) const { return QStyle::visualRect(layoutDirection(), rect(), logical); }
    void BuildMenu();
    void PaintMetaLine(QPainter& canvas);
    void PaintProgress(QPainter& canvas);

    void DoComplete();
    void DoSnooze();
    void DoProgress();
    void DoEdit();
    void DoCalendar();
    void DoCopy();
    void DoDelete();

    TTodoItem Item_;
    std::shared_ptr<const TCardActions> Actions_;
    QMenu* Menu_ = nullptr;
    bool CirclePressed_ = false;
};

}  // namespace tovik
