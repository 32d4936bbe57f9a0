// The list's refresh in the background: when it comes, and that it leaves
// alone the focus, the scroll position, what is typed and the message shown.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "background_refresh.h"
#include "item_card.h"
#include "list_window_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// A list reply with ids, refs and titles counting from 1 to count: ManyItems(2) has items 1 and 2
// and an open_count of 2. The comma goes before each item but the first.
std::string ManyItems(int count) {
    std::string tasks;
    for (int id = 1; id <= count; ++id)
        tasks += std::string(id > 1 ? "," : "") + R"({"id":)" + std::to_string(id) + R"(,"ref":)" + std::to_string(id) +
                 R"(,"title":"item )" + std::to_string(id) + "\"}";
    return R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"open_count":)" + std::to_string(count) +
           R"(,"tasks":[)" + tasks + "]}";
}

class BackgroundRefreshTest : public ListWindow {
protected:
    void SetUp() override {
        ListWindow::SetUp();
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, ManyItems(30)));
        Window().show();
        Load();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
        // A scroll bar limits its value to its range, so 300 holds only if the thirty items make
        // the list at least that much taller than the view; hence the wait for the window above.
        Scroll()->setValue(300);
        // Meanwhile an item was added elsewhere.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, ManyItems(31)));
    }
    QScrollBar* Scroll() { return Get<QScrollArea>("ListScroll")->verticalScrollBar(); }
};

}  // namespace

TEST_F(BackgroundRefreshTest, WhatIsTypedTheFocusTheScrollAndTheMessageStay) {
    auto* input = Get<QLineEdit>("Input");
    input->setFocus();
    QTest::keyClicks(input, "half typ");
    Window().Say("Sent a copy to sam@example.org. They cannot change it.", false);

    Window().RefreshInBackground();
    Settle();
    // Without this the checks below would also pass if no refresh took place; 30 items had been
    // loaded before.
    EXPECT_EQ(Window().Items().size(), 31u) << "the refresh happened";
    EXPECT_EQ(input->text(), "half typ");
    // The window's own focusWidget() remembers the focus even while the window is not active,
    // which SetUp() does not wait for.
    EXPECT_EQ(Window().focusWidget(), input);
    EXPECT_EQ(Scroll()->value(), 300);
    EXPECT_EQ(Status(), "Sent a copy to sam@example.org. They cannot change it.");
}

TEST_F(BackgroundRefreshTest, AFocusedCardKeepsTheFocusAndTheListItsPlace) {
    Window().Cards()[4]->setFocus();
    Window().RefreshInBackground();
    Settle();
    auto* card = dynamic_cast<TItemCard*>(Window().focusWidget());
    ASSERT_NE(card, nullptr);
    // Checked by id, so it holds whether or not the refresh replaced the card; index 4 is id 5.
    EXPECT_EQ(card->Item().Id, 5);
    EXPECT_EQ(Scroll()->value(), 300);
}

TEST(BackgroundRefresh, ComesEveryPeriodAndWhenTheWindowIsShownAgain) {
    QWidget window;
    int refreshes = 0;
    TBackgroundRefresh often(
        window, [&] { ++refreshes; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return refreshes >= 2; }, 5000)) << "every period";

    QWidget other;
    int shown = 0;
    // With a period of an hour, a refresh during the test can come only from showing the window.
    TBackgroundRefresh seldom(
        other, [&] { ++shown; }, std::chrono::hours(1));
    other.show();
    QTest::qWait(0);
    EXPECT_EQ(shown, 0) << "the first showing follows the start's own load";
    other.hide();
    other.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000));
    // One more turn of the event loop, to let a second refresh show itself.
    QTest::qWait(0);
    EXPECT_EQ(shown, 1) << "once";
}
