// One open item painted as a card: the done circle, the title, a meta line
// of number, code and badges, optional effort and notes lines, and the menu
// dots.
#pragma once

#include <QRect>
#include <QWidget>

#include "tovik_models.h"

class QMenu;

namespace tovik {

class TfrmMain;

class TItemCard : public QWidget {
public:
    // CreateFor: the caller gives the card its parent and bounds.
    TItemCard(TfrmMain* host, const TTodoItem& item);

    // The card height for an item: 58, 74, 76, 78, 92, 94, 96 or 112.
    static int HeightFor(const TTodoItem& item);

    QRect CircleRect() const { return QRect(QPoint(8, 10), QPoint(39, 41)); }
    QRect DotsRect() const { return QRect(QPoint(width() - 36, 8), QPoint(width() - 5, 39)); }

    const TTodoItem& Item() const { return Item_; }
    QMenu* Menu() const { return Menu_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildMenu();
    void PaintMetaLine(QPainter& canvas);
    void PaintProgress(QPainter& canvas);

    TTodoItem Item_;
    TfrmMain* Host_;
    QMenu* Menu_ = nullptr;
};

}  // namespace tovik
