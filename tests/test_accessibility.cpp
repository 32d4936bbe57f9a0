// The list without a mouse, and what a screen reader is told.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "item_card.h"
#include "list_window_fixture.h"
#include "progress_form.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// The second item carries a due label, urgency, progress and a title with markup; the other two
// have a title alone. Ids and refs differ (22 and 2), so a request that used the wrong one would
// not match.
const char* kThreeItems = R"({"user":{"id":1,"email":"d@x.org"},"open_count":3,"tasks":[
    {"id":21,"ref":1,"title":"first"},
    {"id":22,"ref":2,"title":"<b>second</b>","due_label":"Fri 9:00","urgent":true,"progress_count":3,
     "progress_blocks_total":4,"progress_label":"updated today"},
    {"id":23,"ref":3,"title":"third"}]})";

class KeyboardList : public ListWindow {
protected:
    // The reply is set before Load() asks for it, and the window must be active, because
    // QApplication::focusWidget() is null while no window of the program has the focus. Clearing
    // the requests last leaves each test only those it causes.
    void SetUp() override {
        ListWindow::SetUp();
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kThreeItems));
        Window().show();
        QApplication::setActiveWindow(&Window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Load();
        Service.ClearRequests();
    }
    QWidget* Focused() { return QApplication::focusWidget(); }
    // The index of the focused card, found by pointer, or -1 when the focus is on another control
    // or nowhere.
    int FocusedCard() {
        const auto& cards = Window().Cards();
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i] == Focused()) return static_cast<int>(i);
        return -1;
    }
    // Sends the key to whatever has the focus now, so a run of presses moves on from card to card
    // as it would for a person.
    void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Focused(), static_cast<Qt::Key>(key), modifiers);
    }
};

}  // namespace

TEST_F(KeyboardList, EveryCardCanBeReachedAndUsedFromTheKeyboard) {
    Get<QLineEdit>("Input")->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedCard(), 0) << "Tab from the composer enters the list";
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int focusedAfter;     // -1: not on a card
        std::string request;  // what reached the service, if anything
    };
    // Each row starts where the one before left the focus, so their order matters. From card 0 the
    // first eight rows go to 1, 2, 2, 0, 2, 1, 0 and 2; Space then finishes card 2, which is id
    // 23.
    const Row rows[] = {
        {"Down", Qt::Key_Down, {}, 1, ""},
        {"Down", Qt::Key_Down, {}, 2, ""},
        {"Down at the end stays", Qt::Key_Down, {}, 2, ""},
        {"Home", Qt::Key_Home, {}, 0, ""},
        {"End", Qt::Key_End, {}, 2, ""},
        {"Up", Qt::Key_Up, {}, 1, ""},
        {"Page Up", Qt::Key_PageUp, {}, 0, ""},
        {"Page Down", Qt::Key_PageDown, {}, 2, ""},
        {"Space finishes the focused item", Qt::Key_Space, {}, 2, "POST /api/v1/tasks/23/complete"},
        {"Ctrl+L goes to the composer", Qt::Key_L, Qt::ControlModifier, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Service.ClearRequests();
        Press(row.key, row.modifiers);
        Settle();
        EXPECT_EQ(FocusedCard(), row.focusedAfter);
        // Joined without a separator: a second POST would lengthen the text and fail the
        // comparison, while a GET is left out.
        std::string posts;
        for (const auto& r : Service.Requests())
            if (r.Method == "POST") posts += r.Method + " " + r.Target;
        EXPECT_EQ(posts, row.request);
    }
    EXPECT_EQ(Focused(), Get<QWidget>("Input"));
}

TEST_F(KeyboardList, TheMenuAndTheDeleteQuestionOpenFromTheKeyboard) {
    Window().Cards()[1]->setFocus();
    Press(Qt::Key_F10, Qt::ShiftModifier);
    TItemCard* card = Window().Cards()[1];
    ASSERT_TRUE(card->Menu()->isVisible());
    // The menu opens 36 pixels in from the card's right edge and 40 below its top; pos() of a
    // popup is in screen coordinates, hence mapToGlobal.
    EXPECT_EQ(card->Menu()->pos(), card->mapToGlobal(QPoint(card->width() - 36, 40))) << "under the card's dots";
    card->Menu()->close();

    ModalDriver driver;
    QString question;
    // Set up before the key is pressed: the question has to be answered by the time Press()
    // returns, as its title is compared right after.
    driver.WhenModal([&](QWidget* w) {
        question = w->windowTitle();
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click();
    });
    card->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(question, "Delete this item?");
    EXPECT_EQ(Service.RequestCount(), 0u);
}

TEST_F(KeyboardList, AClickOnACardLeavesTheCaretInTheComposer) {
    auto* input = Get<QLineEdit>("Input");
    input->setFocus();
    TItemCard* card = Window().Cards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, card->CircleRect().center());
    // Typed into whatever holds the focus, not into input by name. The text has four spaces, and
    // Space on a focused card finishes it, so a click that took the focus would show as extra
    // requests below.
    QTest::keyClicks(Focused(), "call the dentist tomorrow 9am");
    Settle();
    EXPECT_EQ(Focused(), input);
    EXPECT_EQ(input->text(), "call the dentist tomorrow 9am");
    size_t finished = 0;
    for (const auto& r : Service.Requests()) finished += r.Target.find("/complete") != std::string::npos;
    EXPECT_EQ(finished, 1u) << "no typed space finished another item";
    EXPECT_EQ(FocusedCard(), -1);
}

TEST_F(KeyboardList, AfterAReloadTheFocusStaysAtItsPlace) {
    Window().Cards()[1]->setFocus();
    Load();
    EXPECT_EQ(FocusedCard(), 1);
    // One item is left, so place 1 is gone and the focus goes to place 0.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[{"id":21,"title":"first"}]})"));
    Load();
    EXPECT_EQ(FocusedCard(), 0) << "the last card when the list got shorter";
}

TEST_F(KeyboardList, AScreenReaderSeesTheCardsAsAListOfItems) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Get<QWidget>("ListContent"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 3);
    Load();  // the replaced cards wait to be deleted: not counted
    EXPECT_EQ(list->childCount(), 3);

    QAccessibleInterface* card = list->child(1);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::ListItem);
    EXPECT_EQ(card->text(QAccessible::Name), "<b>second</b>") << "plain text";
    // Built from the item's fields: ref 2, the due label, urgent, progress_blocks_total 4,
    // progress_label and progress_count 3. The two labels that come as text from the service are
    // enclosed in U+2068 and U+2069, which keep their writing direction from spreading to the
    // words around them.
    EXPECT_EQ(
        card->text(QAccessible::Description),
        QStringLiteral(
            "number 2, due \u2068Fri 9:00\u2069, urgent, 4 blocks of effort, \u2068updated today\u2069, 3 updates"));
    EXPECT_EQ(list->indexOfChild(card), 1);
    QAccessibleActionInterface* actions = card->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/22/complete"), 1u) << "the press finishes the item";

    for (const char* name : {"CountLabel", "StatusLabel"})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Get<QWidget>(name))->role(), QAccessible::StaticText) << name;
    for (const char* name : {"Input", "DueButton", "AddButton", "AccountsButton", "DoneButton"})
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(Get<QWidget>(name))->text(QAccessible::Name).isEmpty())
            << name;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Get<QWidget>("Input"))->text(QAccessible::Name), "New item");
}

// A long list has cards only near the view; a screen reader still hears
// every item, and the keyboard reaches every one.
TEST_F(ListWindow, AScreenReaderListsEveryItemOfAThousand) {
    constexpr int kItems = 1000;
    std::string tasks;
    // Id, ref and title all count from 1, so the item at index 0 has id 1 and is called "item 1".
    for (int i = 1; i <= kItems; ++i)
        tasks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"ref":)" + std::to_string(i) +
                 R"(,"title":"item )" + std::to_string(i) + R"("})";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[)" + tasks + "]}"));
    Window().show();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    Load();
    EXPECT_LT(Window().Cards().size(), 40u) << "cards only for the rows near the view";

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Get<QWidget>("ListContent"));
    ASSERT_EQ(list->childCount(), kItems);
    EXPECT_EQ(list->text(QAccessible::Description), "1000 items");
    // Few of these items have a card, yet each must answer like one: child() and indexOfChild()
    // have to agree in both directions, from index 0 (item 1) to 999 (item 1000).
    for (int i = 0; i < kItems; ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr) << i;
        ASSERT_TRUE(item->isValid()) << i;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << i;
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("item %1").arg(i + 1)) << i;
        EXPECT_EQ(item->text(QAccessible::Description), QStringLiteral("number %1").arg(i + 1)) << i;
        EXPECT_EQ(item->parent(), list) << i;
        EXPECT_EQ(list->indexOfChild(item), i) << i;
    }

    // The last item, far below the view, acts like any card.
    Service.ClearRequests();
    // Index 999 is id 1000. It is pressed without scrolling to it first.
    list->child(kItems - 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/1000/complete"), 1u);

    Get<QLineEdit>("Input")->setFocus();
    // The target is looked up anew for each key, since Tab moves the focus from the input to a
    // card and End moves it on to another.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    auto* focused = dynamic_cast<TItemCard*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Item().Id, kItems) << "End reaches the last item";
    EXPECT_EQ(list->indexOfChild(QAccessible::queryAccessibleInterface(focused)), kItems - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    focused = dynamic_cast<TItemCard*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Item().Id, 1);
    EXPECT_LT(Window().Cards().size(), 40u) << "scrolling hands the cards on";
}

TEST(EffortBlocks, AreCheckBoxesNamedByTheirHint) {
    TfrmProgress dialog(nullptr, "t");
    dialog.show();
    // Choosing block 2 fills the blocks up to it: 1 and 2 are checked, 3 to 5 are not.
    QTest::mouseClick(dialog.Block(2), Qt::LeftButton);
    for (int level = 1; level <= 5; ++level) {
        QAccessibleInterface* block = QAccessible::queryAccessibleInterface(dialog.Block(level));
        EXPECT_EQ(block->role(), QAccessible::CheckBox);
        EXPECT_EQ(block->text(QAccessible::Name), TfrmProgress::HintFor(level));
        EXPECT_EQ(block->state().checked, level <= 2) << level;
    }
    // Toggling block 3 through its accessible action raises the choice from 2 to 3.
    QAccessible::queryAccessibleInterface(dialog.Block(3))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(dialog.Chosen(), 3);
}
