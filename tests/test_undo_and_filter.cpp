// Taking back a finish or a snooze from the status line, and the filter
// that narrows the list.
#include <functional>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "card_list.h"
#include "item_card.h"
#include "list_window_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// The service reports 12 open items but sends five, so the tests can tell its total from the
// number of rows. Only item 22 has a due time, and only item 23 has "cafe" in its notes and not in
// its title.
const char* kFiveItems = R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"open_count":12,"tasks":[
    {"id":21,"ref":1,"title":"Call Sam"},
    {"id":22,"ref":2,"title":"Pay the CAFÉ bill","due_at":"2026-12-18T09:00","due_label":"Fri 9:00"},
    {"id":23,"ref":3,"title":"Water plants","notes":"the cafe's ferns"},
    {"id":24,"ref":4,"title":"Crème brûlée recipe"},
    {"id":25,"ref":5,"title":"Tax return"}]})";

// Starts each test with an active window, the five items loaded and an empty request log, so that
// a test counts just the requests it causes itself.
class UndoAndFilter : public ListWindow {
protected:
    void SetUp() override {
        ListWindow::SetUp();
        // The route has to be in place before Load asks for the list. The window is made active
        // first because the tests rely on keyboard focus.
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kFiveItems));
        Window().show();
        QApplication::setActiveWindow(&Window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Load();
        Service.ClearRequests();
    }
    // Settles after the action, so that the checks that follow see its outcome and not a request
    // under way.
    void Act(const std::function<void(TfrmMain&)>& act) {
        act(Window());
        Settle();
    }
    QPushButton* Link() { return Get<QPushButton>("UndoLink"); }
    QLineEdit* Filter() { return Get<QLineEdit>("FilterBox"); }
    void PressCtrlZ() {
        // The key is sent to the composer itself, wherever the focus is.
        QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
    // Every POST since the last clearing, as "target body" lines.
    std::string Posts() {
        std::string posts;
        // Reloads are GETs and are left out. Each POST ends in a newline, so comparing with one
        // expected line also proves that nothing else was posted.
        for (const auto& r : Service.Requests())
            if (r.Method == "POST") posts += r.Target + " " + r.Body + "\n";
        return posts;
    }
    // The titles of the list's rows, in order: what the keyboard and the accessible list reach.
    std::vector<std::string> ShownTitles() {
        // Read from the list's rows and not from its cards, as a row scrolled out of view may have
        // no card.
        auto* list = Get<TCardList>("ListContent");
        std::vector<std::string> titles;
        for (int row = 0; row < list->RowCount(); ++row) titles.push_back(list->ItemAt(row).Title);
        return titles;
    }
    QString CountText() { return Text("CountLabel"); }
};

}  // namespace

TEST_F(UndoAndFilter, AFinishOrASnoozeIsTakenBackByItsLinkOrCtrlZ) {
    struct Row {
        const char* name;
        std::function<void(TfrmMain&)> act;
        QString message;
        bool byLink;
        // Undoing a snooze sends back the due time from before it: item 22 gets its loaded
        // 2026-12-18T09:00 again, and item 25, which had none, gets an empty one.
        std::string undo;  // the request that takes it back
    };
    // U+2068 and U+2069 isolate the title's text direction, so a right-to-left title cannot
    // reorder the quotes and words around it.
    const Row rows[] = {
        {"finish, link", [](TfrmMain& w) { w.CompleteItem(21); }, "Finished \"\u2068Call Sam\u2069\".", true,
         "/api/v1/tasks/21/reopen {}"},
        {"finish, Ctrl+Z", [](TfrmMain& w) { w.CompleteItem(21); }, "Finished \"\u2068Call Sam\u2069\".", false,
         "/api/v1/tasks/21/reopen {}"},
        {"snooze with a due time, link", [](TfrmMain& w) { w.SnoozeItem(22, "1d"); },
         "Snoozed \"\u2068Pay the CAFÉ bill\u2069\".", true,
         R"(/api/v1/tasks/22/update { "due" : "2026-12-18T09:00" })"},
        {"snooze without one, Ctrl+Z", [](TfrmMain& w) { w.SnoozeItem(25, "1d"); },
         "Snoozed \"\u2068Tax return\u2069\".", false, R"(/api/v1/tasks/25/update { "due" : "" })"},
    };
    // The rows share one window, so each round has to end with the message gone and nothing left
    // to undo before the next begins.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Act(row.act);
        EXPECT_EQ(Status(), row.message);
        EXPECT_TRUE(Link()->isVisible());
        // Integer division compares bands of ten pixels: tops of 412 and 418 both give 41, so
        // small differences in height between the link and the label can pass.
        EXPECT_EQ(Link()->geometry().top() / 10, Get<QLabel>("StatusLabel")->geometry().top() / 10)
            << "the link is on the status line";
        // Drops the POST of the finish or snooze itself, which leaves only the undo to be counted.
        Service.ClearRequests();
        if (row.byLink) {
            QTest::mouseClick(Link(), Qt::LeftButton);
            Settle();
        } else
            PressCtrlZ();
        EXPECT_EQ(Posts(), row.undo + "\n");
        EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u) << "the list reloads";
        EXPECT_EQ(Status(), QString()) << "the message is gone";
        EXPECT_FALSE(Link()->isVisible());
        // The log is not cleared before this second press, so an unchanged string means that the
        // undo was used up by the first.
        PressCtrlZ();
        EXPECT_EQ(Posts(), row.undo + "\n") << "nothing more to take back";
    }
}

TEST_F(UndoAndFilter, NothingIsTakenBackOnceTheMessageIsGone) {
    Act([](TfrmMain& w) { w.CompleteItem(21); });
    Load();  // a reload right after keeps the message
    EXPECT_EQ(Status(), "Finished \"\u2068Call Sam\u2069\".");
    // Any undo lives only as long as its message. Once this call puts up another, Ctrl+Z has
    // nothing to send.
    Window().CalendarItem(22);  // the next message replaces it
    Service.ClearRequests();
    PressCtrlZ();
    EXPECT_EQ(Posts(), "");

    Act([](TfrmMain& w) { w.SnoozeItem(25, "1d"); });
    // Just one step is held: the finish replaces the snooze, and item 25's due time is not sent
    // back.
    Act([](TfrmMain& w) { w.CompleteItem(21); });  // the next action: only it can be taken back
    Service.ClearRequests();
    PressCtrlZ();
    EXPECT_EQ(Posts(), "/api/v1/tasks/21/reopen {}\n");
}

// The line edit's own undo comes first. The first press removes "abc" and posts nothing; the
// second finds no typing to undo and reopens the item.
TEST_F(UndoAndFilter, CtrlZInTheComposerTakesBackItsTypingFirst) {
    Act([](TfrmMain& w) { w.CompleteItem(21); });
    auto* input = Get<QLineEdit>("Input");
    input->setFocus();
    QTest::keyClicks(input, "abc");
    Service.ClearRequests();
    PressCtrlZ();
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(Posts(), "");
    PressCtrlZ();
    EXPECT_EQ(Posts(), "/api/v1/tasks/21/reopen {}\n");
}

// The composer is emptied after an add without leaving a step to undo:
// Ctrl+Z there must not type the sent item back (a Return would add it twice).
TEST_F(UndoAndFilter, CtrlZAfterAnAddAndAFinishReopensTheItem) {
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, R"({"task":{"id":26}})"));
    auto* input = Get<QLineEdit>("Input");
    input->setFocus();
    QTest::keyClicks(input, "buy milk");
    QTest::keyClick(input, Qt::Key_Return);
    Settle();
    // Without an emptied composer the later check would not show whether Ctrl+Z had typed the item
    // back.
    ASSERT_EQ(input->text(), "");
    Act([](TfrmMain& w) { w.CompleteItem(21); });  // a click on a circle leaves the keyboard in the composer
    Service.ClearRequests();
    PressCtrlZ();
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(Posts(), "/api/v1/tasks/21/reopen {}\n");

    // With the keyboard in an empty filter box, Ctrl+Z takes back the finish too.
    Act([](TfrmMain& w) { w.CompleteItem(21); });
    // The filter opens empty, so its line edit has no typing to undo and the key is left for the
    // window's undo.
    Window().ShowFilter();
    Service.ClearRequests();
    QTest::keyClick(Filter(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Posts(), "/api/v1/tasks/21/reopen {}\n");
}

TEST_F(UndoAndFilter, ScreenReadersHearTheMessageAndReachTheLink) {
    Act([](TfrmMain& w) { w.CompleteItem(21); });
    SaveScreenshot(Window(), "list-undo");
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(Link());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Button);
    EXPECT_EQ(link->text(QAccessible::Name), "Undo");
    // The name alone would be just "Undo"; the description carries the message, so a listener
    // learns what would be taken back.
    EXPECT_EQ(link->text(QAccessible::Description), "Finished \"\u2068Call Sam\u2069\".");
    EXPECT_TRUE(Link()->focusPolicy() & Qt::TabFocus);
    Link()->setFocus(Qt::TabFocusReason);
    SaveScreenshot(Window(), "list-undo-link-focused");
    Service.ClearRequests();
    // Space presses a focused button. The link then disappears, so the focus has to be moved
    // somewhere useful, which the last check looks for.
    QTest::keyClick(Link(), Qt::Key_Space);
    Settle();
    EXPECT_EQ(Posts(), "/api/v1/tasks/21/reopen {}\n");
    EXPECT_TRUE(Get<QLineEdit>("Input")->hasFocus()) << "the keyboard goes on where a person types";
}

TEST_F(UndoAndFilter, TheFilterNarrowsCountsSurvivesAReloadAndEscapeRestoresAll) {
    QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Filter()->isVisible());
    EXPECT_TRUE(Filter()->hasFocus());
    // The filter box takes 34 pixels above the cards. Escape gives them back, and the last check
    // expects 86 again.
    EXPECT_EQ(Get<QWidget>("ListScroll")->y(), 86 + 34) << "the cards move down below it";
    struct Row {
        const char* typed;
        std::vector<std::string> shown;
        QString count;
    };
    // The first number counts matching rows and the second is the service's total. "cafe" finds
    // item 22 by its title and item 23 by its notes, hence 2 of 12, though five rows are loaded.
    // With an empty filter the "of" form is dropped.
    const Row rows[] = {
        {"cafe", {"Pay the CAFÉ bill", "Water plants"}, "2 of 12 open"},  // title or note, any accent or case
        {"BRULEE", {"Crème brûlée recipe"}, "1 of 12 open"},
        {"nothing like it", {}, "0 of 12 open"},
        {"", {"Call Sam", "Pay the CAFÉ bill", "Water plants", "Crème brûlée recipe", "Tax return"}, "12 open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Selecting the old text lets the new typing replace it, as the rows share one box.
        Filter()->selectAll();
        QTest::keyClicks(Filter(), QString::fromUtf8(row.typed));
        // An empty string sends no key, so the last row has to clear the box explicitly.
        if (!*row.typed) Filter()->clear();
        EXPECT_EQ(ShownTitles(), row.shown);
        EXPECT_EQ(CountText(), row.count);
    }
    Filter()->setText("cafe");
    // The reply holds the five items again, so the filter must be applied anew to the fresh rows.
    Load();
    EXPECT_EQ(ShownTitles(), (std::vector<std::string>{"Pay the CAFÉ bill", "Water plants"})) << "kept by a reload";
    EXPECT_EQ(CountText(), "2 of 12 open");
    SaveScreenshot(Window(), "list-filtered");

    QTest::keyClick(Filter(), Qt::Key_Escape);
    EXPECT_FALSE(Filter()->isVisible());
    EXPECT_EQ(Filter()->text(), "");
    EXPECT_EQ(ShownTitles().size(), 5u);
    EXPECT_EQ(CountText(), "12 open");
    EXPECT_EQ(Get<QWidget>("ListScroll")->y(), 86);
}

TEST_F(UndoAndFilter, TheKeyboardAndScreenReadersSeeOnlyTheShownCards) {
    Window().ShowFilter();
    // The other four titles match: "the", "Water", "recipe" and "return" each have an "e".
    Filter()->setText("e");
    const std::vector<std::string> shown = ShownTitles();
    ASSERT_EQ(shown.size(), 4u);  // "Call Sam" has no "e"
    Window().Cards().front()->setFocus(Qt::TabFocusReason);
    // The cast relies on the focus resting on a card, which the line above sets up. Three presses
    // of Down then visit the remaining three rows, and a hidden card in between would show up in
    // the comparison.
    std::vector<std::string> visited{static_cast<TItemCard*>(QApplication::focusWidget())->Item().Title};
    for (size_t i = 1; i < shown.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        visited.push_back(static_cast<TItemCard*>(QApplication::focusWidget())->Item().Title);
    }
    EXPECT_EQ(visited, shown);
    // This interface is used again after the filter closes. It asks the list for its row count on
    // each call, so the same pointer then reports 5.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Get<QWidget>("ListContent"));
    ASSERT_EQ(list->childCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->child(i)->text(QAccessible::Name).toStdString(), shown[static_cast<size_t>(i)]);

    // "/" from the list opens the filter; Escape clears it and returns to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash);
    EXPECT_TRUE(Filter()->hasFocus());
    EXPECT_EQ(Filter()->selectedText(), "e") << "ready to be typed over";
    QTest::keyClick(Filter(), Qt::Key_Escape);
    EXPECT_FALSE(Filter()->isVisible());
    EXPECT_EQ(list->childCount(), 5);
    // The dynamic cast gives null if the focus is on anything but a card, which fails the check.
    EXPECT_TRUE(dynamic_cast<TItemCard*>(QApplication::focusWidget())) << "Escape returns to the list";

    // Typed into after "/", the filter hands the rows to other cards: Escape still returns to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash);
    QTest::keyClicks(Filter(), "tax");
    ASSERT_EQ(ShownTitles(), std::vector<std::string>{"Tax return"});
    QTest::keyClick(Filter(), Qt::Key_Escape);
    EXPECT_TRUE(dynamic_cast<TItemCard*>(QApplication::focusWidget())) << "Escape after typing returns to the list";
}
