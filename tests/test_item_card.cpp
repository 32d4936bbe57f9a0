/*
 * Checks how a card measures and paints itself, and how it turns mouse and menu input into
 * actions. The painting tests build a lone card, render it to an image and probe single pixels, so
 * they depend on the card's fixed layout and on measuring with the same fonts. The input tests use
 * cards inside the loaded list window and judge the result by the requests the fake service
 * received. Coordinates are relative to the card unless they are mapped. Completing an item
 * replaces the cards, so a card pointer taken before that must be guarded or fetched again.
 */
#include <QContextMenuEvent>
#include <QDateTime>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "item_card.h"
#include "main_form.h"
#include "list_window_fixture.h"
#include "pixels.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Id 7 and ref 3 are relied on further down, in "complete 7" and in the width of "#3". The
// callback sets only what a test is about.
TTodoItem Item(std::function<void(TTodoItem&)> change) {
    TTodoItem item;
    item.Id = 7;
    item.Ref = 3;
    item.Title = "A title";
    change(item);
    return item;
}

// Paints one card on its own into an image.
QImage RenderCard(TfrmMain& host, const TTodoItem& item, int width = 400) {
    // An empty set of actions is enough because painting runs none of them. The card is a child of
    // the host but lives on the stack, so it goes first and detaches itself.
    TItemCard card(&host, item, std::make_shared<TCardActions>());
    card.resize(width, TItemCard::HeightFor(item));
    QImage image = WhiteImage(card.width(), card.height());
    card.render(&image);
    return image;
}

}  // namespace

TEST_F(ListWindow, UntrustedTextShowsLiterally) {
    // This must stay identical to the title in the JSON below, because both the stored title and
    // its painted width are compared with it.
    const std::string hostile = "<img src=x>&amp;";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"user":{"name":"&Pay","list_name":"<b>list</b>"},
                      "tasks":[{"id":1,"title":"<img src=x>&amp;"}]})"));
    Load();
    EXPECT_EQ(Text("TitleLabel"), "<b>list</b>");
    // A QLabel detects rich text on its own by default, so the plain format has to be set
    // explicitly for service text to show as it is.
    for (const char* name : {"TitleLabel", "SubtitleLabel", "CountLabel", "StatusLabel"})
        EXPECT_EQ(Get<QLabel>(name)->textFormat(), Qt::PlainText) << name;

    ASSERT_EQ(Window().Cards().size(), 1u);
    EXPECT_EQ(Window().Cards()[0]->Item().Title, hostile);
    // The title's ink ends where the literal text would end.
    QImage image = RenderCard(Window(), Window().Cards()[0]->Item(), 600);
    // The same font as the card's title is needed here, or the measured width would not match the
    // painted one.
    QFont font(QStringLiteral("Segoe UI"), 10);
    const int expectedEnd = 46 + QFontMetrics(font).horizontalAdvance(QString::fromStdString(hostile));
    int lastInk = 0;
    // Walks the title's band from left to right and keeps the last column with a dark pixel. Had
    // the tag been interpreted or "&amp;" turned into "&", the ink would end elsewhere. The
    // tolerance of 3 pixels allows for the shape of the last glyph.
    for (int x = 46; x < 500; ++x)
        for (int y = 14; y < 32; ++y)
            if (image.pixelColor(x, y).lightness() < 128) lastInk = x;
    EXPECT_NEAR(lastInk, expectedEnd, 3);
}

TEST(ItemCard, HeightForEveryCombination) {
    struct Row {
        bool due, urgent, calendar, notes, progress;
        int height;
    };
    // A bare card is 58 high. One row of badges adds 16 however many of due, urgent and calendar
    // are set, notes add 18 and progress adds 20. With everything set that is 58 + 16 + 18 + 20 =
    // 112.
    const Row rows[] = {
        {false, false, false, false, false, 58}, {true, false, false, false, false, 74},
        {false, true, false, false, false, 74},  {false, false, true, false, false, 74},
        {false, false, false, true, false, 76},  {false, false, false, false, true, 78},
        {true, false, false, true, false, 92},   {false, false, false, true, true, 96},
        {true, false, false, false, true, 94},   {true, true, true, true, true, 112},
    };
    for (const auto& row : rows) {
        TTodoItem item;
        if (row.due) item.DueLabel = "Fri 9:00";
        item.Urgent = row.urgent;
        item.InCalendar = row.calendar;
        if (row.notes) item.Notes = "n";
        if (row.progress) item.ProgressCount = 1;
        EXPECT_EQ(TItemCard::HeightFor(item), row.height);
    }
    TTodoItem longTerm;
    longTerm.LongTerm = true;
    EXPECT_EQ(TItemCard::HeightFor(longTerm), 58) << "a long-term badge adds no height";
}

TEST_F(ListWindow, CardPaintsFaceBadgesAndEffort) {
    TTodoItem overdue = Item([](TTodoItem& i) {
        i.Overdue = true;
        i.DueLabel = "Fri 9:00";
    });
    QImage image = RenderCard(Window(), overdue);
    // The probe points avoid text and badges: y 60 lies in the empty face near the bottom of this
    // 74-pixel card, and y 0 is its top border.
    EXPECT_EQ(image.pixelColor(200, 60).name(), "#faf2f1") << "overdue face";
    EXPECT_EQ(image.pixelColor(200, 0).name(), "#eac1be") << "overdue border";

    TTodoItem due = Item([](TTodoItem& i) { i.DueLabel = "Fri 9:00"; });
    image = RenderCard(Window(), due);
    QFont bold7(QStringLiteral("Segoe UI"), 7);
    bold7.setBold(true);
    // The badges follow the bold "#3", which starts at x 46, after a gap of 8. The probe goes 3
    // pixels into the first one, so the font here must match the card's.
    const int pillLeft = 46 + QFontMetrics(bold7).horizontalAdvance("#3") + 8;
    EXPECT_EQ(image.pixelColor(pillLeft + 3, 42).name(), "#e5e1db") << "muted badge tint";
    EXPECT_EQ(image.pixelColor(200, 60).name(), "#ffffff") << "plain face";

    TTodoItem effort = Item([](TTodoItem& i) {
        i.ProgressCount = 1;
        // Four more than the ten blocks a card draws, so the rest has to appear as "+4".
        i.ProgressBlocksTotal = 14;
        i.ProgressNote = "note";
    });
    image = RenderCard(Window(), effort);
    // The blocks sit in the bottom 22 pixels. This card is 58 + 20 = 78 high, so y is 56 and the
    // probes read row 63.
    const int y = TItemCard::HeightFor(effort) - 22;
    // Blocks repeat every 12 pixels from x 46 and are probed 5 pixels in, so the tenth is read at
    // 46 + 108 + 5 = 159.
    for (int block = 0; block < 10; ++block)
        EXPECT_EQ(image.pixelColor(46 + 12 * block + 5, y + 7).name(), "#c96618") << "block " << block;
    EXPECT_EQ(image.pixelColor(46 + 12 * 10 - 1, y + 7).name(), "#ffffff") << "gap after the tenth block";
    bool plusDrawn = false;
    // Searches from x 166, just past the gap, for any pixel close to the accent colour. An exact
    // match would be fragile, as the edges of glyphs blend into the background.
    for (int x = 166; x < 190; ++x)
        for (int yy = y + 1; yy < y + 14; ++yy) plusDrawn |= Near(image.pixelColor(x, yy), AccentColour, 40);
    EXPECT_TRUE(plusDrawn) << "+4 follows the blocks";
}

TEST_F(ListWindow, MenuEntriesDependOnTheDueTime) {
    const auto none = std::make_shared<TCardActions>();
    TItemCard withDue(&Window(), Item([](TTodoItem& i) { i.DueAt = "2026-12-18T09:00"; }), none);
    TItemCard without(&Window(), Item([](TTodoItem&) {}), none);
    // Checked before the first call to Menu(), which is what builds the menu.
    EXPECT_EQ(withDue.findChild<QMenu*>(), nullptr) << "no menu until it is first opened";
    QStringList entries;
    for (QAction* a : withDue.Menu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries,
              (QStringList{"Done", "Snooze a day", QStringLiteral("Add Effort\u2026"), QStringLiteral("Edit\u2026"),
                           "Add to calendar", QStringLiteral("Email a copy to\u2026"), "-", "Delete"}));
    // One fewer than the eight above, a count that includes the separator.
    EXPECT_EQ(without.Menu()->actions().size(), 7);
}

TEST_F(ListWindow, CircleClickCompletesAndTheCardSurvivesItsReload) {
    Window().show();
    Load();
    QPointer<TItemCard> card = Window().Cards()[0];
    // The clickable area is a rectangle and not the drawn disc: the tests here find (8, 10) and
    // (39, 41) inside and x 40 outside.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 0u) << "x 40 lies outside the circle";

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(39, 20));
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 1u);
    // One from Load() and one from the reload that follows the completion.
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 2u);
    QTRY_VERIFY(card.isNull());  // released once its handler has returned
    EXPECT_EQ(Window().Cards().size(), 2u);

    // The cards are fetched again because the reload replaced the earlier ones. The canned answer
    // still lists both items, so index 1 is item 12.
    QTest::mouseClick(Window().Cards()[1], Qt::LeftButton, {}, QPoint(8, 10));
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/12/complete"), 1u) << "the circle's top-left corner is inside";
}

TEST_F(ListWindow, PointerOverTheCircleOrDotsIsAHand) {
    Window().show();
    Load();
    TItemCard* card = Window().Cards()[0];
    struct Row {
        QPoint at;
        Qt::CursorShape shape;
    };
    // The points lie in the circle, on the plain face, on the dots at the right edge, and on
    // either side of the circle's right edge at x 39 and 40.
    for (const Row& row : {Row{{20, 20}, Qt::PointingHandCursor}, Row{{200, 30}, Qt::ArrowCursor},
                           Row{{card->width() - 10, 30}, Qt::PointingHandCursor}, Row{{39, 41}, Qt::PointingHandCursor},
                           Row{{40, 41}, Qt::ArrowCursor}}) {
        // The move is sent straight to the card, so the result does not depend on where the real
        // pointer is.
        QMouseEvent move(QEvent::MouseMove, row.at, card->mapToGlobal(row.at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(card, &move);
        EXPECT_EQ(card->cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
    }
}

TEST_F(ListWindow, RightClickOpensTheMenuAtThePointer) {
    Window().show();
    Load();
    TItemCard* card = Window().Cards()[1];
    const QPoint at(150, 30);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
    QCoreApplication::sendEvent(card, &event);
    ASSERT_TRUE(card->Menu()->isVisible());
    EXPECT_EQ(card->Menu()->pos(), card->mapToGlobal(at));
    // Closes the popup so that it does not stay open over whatever runs next.
    card->Menu()->close();
}

TEST_F(ListWindow, DotsOpenTheMenuBelowThem) {
    Window().show();
    Load();
    TItemCard* card = Window().Cards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 20, 20));
    ASSERT_TRUE(card->Menu()->isVisible());
    // The menu opens at a fixed place measured from the card's right edge, 36 pixels in and 40
    // down, and not at the click 20 pixels in.
    EXPECT_EQ(card->Menu()->pos(), card->mapToGlobal(QPoint(card->width() - 36, 40)));
    card->Menu()->close();
    // Loading the list takes two requests, so a total of two means that opening the menu added
    // none.
    EXPECT_EQ(Service.RequestCount(), 2u) << "no service call";
}

TEST_F(ListWindow, DoubleClickOnTheCircleFinishesOneItem) {
    Window().show();
    Load();
    // The events go to the native window rather than to a card, so Qt finds the card under the
    // point for each press. Sent to one card, they could not show what the second click meets
    // after the reload.
    QWindow* screen = Window().windowHandle();
    const QPoint circle = Window().Cards()[0]->mapTo(&Window(), QPoint(20, 20));
    // Press, release, press (a double-click), release: the first click
    // reloads the list, so the second lands on a fresh card.
    QTest::mouseDClick(screen, Qt::LeftButton, {}, circle);
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 1u);
    EXPECT_EQ(Service.RequestCount(), 2u + 1u + 2u) << "load, one completion, one reload";
}

TEST_F(ListWindow, APressThatLeavesTheCircleFinishesNothing) {
    Window().show();
    Load();
    TItemCard* card = Window().Cards()[0];
    // The first pair starts in the circle and ends outside, the second does the reverse. A
    // completion needs both the press and the release inside.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(Count("POST", "/api/v1/tasks/11/complete"), 0u);
}

TEST_F(ListWindow, MenuEntriesReachTheirActions) {
    auto calls = std::make_shared<QStringList>();
    auto actions = std::make_shared<TCardActions>();
    // Makes a handler for the actions that take just the item. Snooze also gets a duration and
    // RecordProgress takes its item by value, so those two are written out below.
    const auto record = [calls](const char* what) {
        return [calls, what](const TTodoItem& item) { *calls << QString("%1 %2").arg(what).arg(item.Id); };
    };
    actions->Complete = record("complete");
    actions->Snooze = [calls](const TTodoItem& item, const std::string& d) {
        *calls << QString("snooze %1 %2").arg(item.Id).arg(d.c_str());
    };
    actions->RecordProgress = [calls](TTodoItem item) { *calls << QString("effort ") + item.Title.c_str(); };
    actions->Edit = record("edit");
    actions->Calendar = record("calendar");
    actions->Copy = record("copy");
    actions->Delete = record("delete");
    // The due time is set so that the calendar entry is in the menu and gets triggered too.
    TItemCard card(&Window(), Item([](TTodoItem& i) { i.DueAt = "2026-12-18T09:00"; }), actions);
    // Entries are triggered in menu order, so the expected list checks the order as well as the
    // wiring. A swapped pair of handlers would show up.
    for (QAction* entry : card.Menu()->actions())
        if (!entry->isSeparator()) entry->trigger();
    EXPECT_EQ(*calls, (QStringList{"complete 7", "snooze 7 1d", "effort A title", "edit 7", "calendar 7", "copy 7",
                                   "delete 7"}));
}
