// Focus, keys and long texts in the windows, as a desktop user meets them.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "item_card.h"
#include "list_window_fixture.h"
#include "sign_in_form.h"

using namespace tovik;
using namespace tovik::test;

namespace {

class SignInKeys : public FormTest<TfrmSignIn> {
protected:
    // Asks the window for its focus child, which is known even when the window is not the active
    // one. The application-wide focus widget would be null then.
    QWidget* Focused() { return Window().focusWidget(); }
    QWidget* Control(const char* name) { return Get<QWidget>(name); }
};

// Each target is followed by a space, which is why the expected strings end in one. A repeated
// post lengthens the string and fails the comparison.
std::string Posts(const FakeService& service) {
    std::string targets;
    for (const auto& r : service.Requests())
        if (r.Method == "POST") targets += r.Target + " ";
    return targets;
}

}  // namespace

TEST_F(SignInKeys, TheCaretFollowsEachStep) {
    Service.Route("POST", "/api/v1/auth/request-code", ScriptedReply::Json(200, "{}"));
    Window().show();
    // The address is filled in beforehand because the last step asks the service to send a code to
    // it.
    Get<QLineEdit>("EmailEdit")->setText("ann@example.com");
    struct Row {
        const char* step;
        const char* button;
        const char* focused;
    };
    // The rows build on one another in a single window, so their order matters: the switch goes to
    // password mode and back, and only then does the primary button request a code.
    const Row rows[] = {
        {"to password mode", "SwitchButton", "SecondEdit"},
        {"back to a code", "SwitchButton", "EmailEdit"},
        {"code sent", "PrimaryButton", "SecondEdit"},
    };
    for (const Row& row : rows) {
        Get<QPushButton>(row.button)->click();
        Settle();
        EXPECT_EQ(Focused(), Control(row.focused)) << row.step;
    }
}

TEST_F(SignInKeys, ReturnPressesTheFocusedButtonOrWhatTheBoxMeans) {
    Service.Route("POST", "/api/v1/auth/request-code", ScriptedReply::Json(200, "{}"));
    struct Row {
        const char* control;
        std::string posts;  // what reached the service
        int result;         // the window's result: 0 while open
        bool chosen;
    };
    // Return in the address box requests a code, and on a button it does what that button does. On
    // the account list it chooses the account, just as the Use button does, without any request to
    // the service.
    const Row rows[] = {
        {"EmailEdit", "/api/v1/auth/request-code ", 0, false},
        {"CloseButton", "", QDialog::Rejected, false},
        {"SwitchButton", "", 0, false},
        {"AccountList", "", QDialog::Accepted, true},
        {"UseButton", "", QDialog::Accepted, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        // Each row needs a new window, because the result, the chosen account and the mode of the
        // last one would carry over.
        Window_.reset();
        Service.ClearRequests();
        // The store outlives the window, so the account is added only when it is missing. The list
        // and the Use button need one to choose.
        if (Store->Count() == 0) Store->Add("ta", MakeUser(1, "a@x.org"));
        Window().show();
        Get<QLineEdit>("EmailEdit")->setText("ann@example.com");
        Control(row.control)->setFocus();
        // The key is sent to the control itself, so the row does not depend on the window being
        // active.
        QTest::keyClick(Control(row.control), Qt::Key_Return);
        Settle();
        EXPECT_EQ(Posts(Service), row.posts);
        EXPECT_EQ(Window().result(), row.result);
        EXPECT_EQ(Window().AccountChosen(), row.chosen);
    }
}

TEST_F(ListWindow, SigningOutTheActiveAccountReloadsWithTheOther) {
    Store->Add("tb", MakeUser(2, "b@x.org"));
    // Makes the first account the active one, so that signing out row 0 below signs out the
    // account whose list is shown.
    Store->SwitchTo(0);
    Load();
    Service.ClearRequests();
    ModalDriver driver;
    // The answer is set up before the click that opens the window. The row has to be selected
    // first, since Sign out acts on the selected account.
    driver.WhenModal([](QWidget* w) {
        w->findChild<QListWidget*>("AccountList")->setCurrentRow(0);
        w->findChild<QPushButton*>("SignOutButton")->click();
        w->findChild<QPushButton*>("CloseButton")->click();
    });
    Get<QPushButton>("AccountsButton")->click();
    ASSERT_TRUE(driver.Ran());  // the window opens without a loop of its own
    Settle();
    EXPECT_EQ(Store->Active().UserId, 2);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), 1u) << "the list reloads";
    // The service is told of the sign-out beside the reload, in either order.
    std::string loadedWith;
    // Picks the list request out by its target, because the last request received may just as well
    // be the sign-out.
    for (const auto& request : Service.Requests())
        if (request.Target == "/api/v1/tasks") loadedWith = request.Header("Authorization");
    EXPECT_EQ(loadedWith, "Bearer tb") << "with the other account's token";
}

TEST_F(ListWindow, AfterTheDuePromptTheCaretIsBackInTheComposer) {
    Window().show();
    // Puts the focus where a user's click on Due would leave it, so the caret has to be moved back
    // by the window.
    Get<QPushButton>("DueButton")->setFocus();
    ChooseDue("friday");
    ASSERT_EQ(Window().focusWidget(), Get<QWidget>("Input"));
    // The key goes to whatever holds the focus. On a button, Space would press it and open the
    // prompt again.
    QTest::keyClick(Window().focusWidget(), Qt::Key_Space);
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), " ") << "Space types, it does not press Due again";
    EXPECT_EQ(Window().PendingDue(), "friday");
}

TEST_F(ListWindow, ALongDuePhraseIsCutOnTheButtonAndWholeInItsTooltip) {
    ChooseDue("next tuesday at half past nine <b>");
    EXPECT_TRUE(Get<QPushButton>("DueButton")->text().endsWith(QChar(0x2026)));
    // The tooltip is rich text, so the typed "<b>" must be escaped there to be read as typed. The
    // pending value checked below keeps the raw phrase.
    EXPECT_TRUE(Get<QPushButton>("DueButton")->toolTip().contains("next tuesday at half past nine &lt;b&gt;"));
    EXPECT_EQ(Window().PendingDue(), "next tuesday at half past nine <b>") << "sent whole";
}

TEST_F(ListWindow, ReturnOnAFocusedButtonPressesIt) {
    Window().show();
    ModalDriver driver;
    driver.WhenModal([](QWidget* w) { w->close(); });
    // Outside a dialog, a QPushButton by default answers Space but not Return, so this behaviour
    // does not come for free.
    QTest::keyClick(Get<QPushButton>("DueButton"), Qt::Key_Return);
    EXPECT_TRUE(driver.Ran()) << "the due prompt opened";
}

TEST_F(ListWindow, BeforeAnyGoodLoadAnEmptyListSaysNothing) {
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(503, R"({"message":"Down for a moment."})"));
    Load();
    Window().show();
    // isHidden() tells whether the label itself was hidden, regardless of whether the window is on
    // screen.
    EXPECT_TRUE(Get<QWidget>("EmptyLabel")->isHidden());
    EXPECT_EQ(Status(), "Down for a moment.");
    // A good answer without tasks is what makes the list known to be empty. After the failure
    // above it was merely unknown.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[]})"));
    Load();
    EXPECT_FALSE(Get<QWidget>("EmptyLabel")->isHidden());
}

TEST_F(ListWindow, F5AndCtrlRReload) {
    Window().show();
    QApplication::setActiveWindow(&Window());
    // Keyboard shortcuts are delivered only to an active window, so the test stops here if
    // activation does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        // Counted afresh for each key, because the reload from the first one is still among the
        // requests.
        const size_t before = Count("GET", "/api/v1/tasks");
        QTest::keySequence(&Window(), keys);
        Settle();
        EXPECT_EQ(Count("GET", "/api/v1/tasks"), before + 1) << keys.toString().toStdString();
    }
}

TEST_F(ListWindow, AnAddedItemIsScrolledIntoView) {
    std::string tasks;
    // Joins fifteen small objects with commas, leaving none before the first. The list is then
    // long enough to need scrolling.
    for (int i = 1; i <= 15; ++i)
        tasks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"title":"t"})";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[)" + tasks + "]}"));
    // The answer names id 15, the last task in the list, so the window has to look for the new
    // card at the bottom.
    Service.Route("POST", "/api/v1/tasks", ScriptedReply::Json(201, R"({"task":{"id":15}})"));
    Window().show();
    Load();
    Get<QLineEdit>("Input")->setText("the fifteenth");
    PressReturn();
    auto* scroll = Get<QScrollArea>("ListScroll");
    const TItemCard* added = Window().Cards().back();
    // The visible part in the list's own coordinates: it starts at the scroll position and is as
    // large as the viewport. A card's geometry uses the same coordinates, so the two can be
    // compared directly.
    const QRect shown(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(added->geometry())) << "the new card lies in the visible part";
}

TEST_F(ListWindow, LongTextsStayOutOfTheButtonsWayAndShowWholeInTooltips) {
    // Neither text contains a space, so there is no natural place to wrap and the window has to
    // break it itself.
    const std::string longName(120, 'N');
    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"user":{"name":"Dana","email":"d@x.org","list_name":")" + longName +
                                               R"("},"tasks":[{"id":1,"title":")" + std::string(200, 'T') + R"("}]})"));
    Window().show();
    Load();
    auto* title = Get<QLabel>("TitleLabel");
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // Measures where the text ends, starting from the label's left edge, because the width of the
    // label alone would not show where the text stops.
    EXPECT_LE(title->x() + QFontMetrics(title->font()).horizontalAdvance(title->text()),
              Get<QWidget>("DoneButton")->x());
    // Tooltips wrap long words at a readable width; the breaks aside, the text is whole.
    const auto unwrapped = [](QString tip) { return tip.remove(QRegularExpression(QStringLiteral("<br[^>]*>\n?"))); };
    EXPECT_TRUE(unwrapped(title->toolTip()).contains(QString::fromStdString(longName)));

    TItemCard* card = Window().Cards()[0];
    // Sent directly to the card, since a real tooltip would need a resting pointer and a delay.
    // The point lies on the title.
    QHelpEvent help(QEvent::ToolTip, QPoint(60, 20), card->mapToGlobal(QPoint(60, 20)));
    QCoreApplication::sendEvent(card, &help);
    EXPECT_TRUE(unwrapped(QToolTip::text()).contains(QString(200, 'T'))) << "the whole title in the card's tooltip";
    EXPECT_GT(QToolTip::text().count(QStringLiteral("<br")), 1) << "wrapped at a readable width";
    // QToolTip is shared by the whole application, so a tip left showing could be read by a later
    // test.
    QToolTip::hideText();
}

TEST_F(ListWindow, AtItsMinimumSizeNothingOverlaps) {
    Window().show();
    Load();
    // Asks for far less than the window allows; the size it ends up with is its minimum.
    Window().resize(100, 100);
    EXPECT_EQ(Window().size(), QSize(360, 380));
    const QRect done = Get<QWidget>("DoneButton")->geometry();
    const QRect chat = Get<QWidget>("ChatButton")->geometry();
    const QRect accounts = Get<QWidget>("AccountsButton")->geometry();
    EXPECT_GE(done.left(), 16 + 60) << "room for the list's name";
    // Checks each neighbouring pair in the header, from Done to Chat to Accounts.
    EXPECT_FALSE(done.intersects(chat) || chat.intersects(accounts));
    EXPECT_GT(Get<QWidget>("Input")->width(), 100);
    EXPECT_GT(Get<QWidget>("ListScroll")->height(), 200);
    EXPECT_LT(Get<QWidget>("StatusLabel")->geometry().bottom(), Get<QWidget>("ComposerPanel")->y());
}

TEST_F(ListWindow, TabReachesEveryControlOfTheWindow) {
    Window().show();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    Load();
    Get<QLineEdit>("Input")->setFocus();
    QStringList chain;
    // Seven presses go once round: six other stops and then back to the composer. The list counts
    // as a single stop, although it holds two cards.
    for (int i = 0; i < 7; ++i) {
        // Uses the application's focus widget, which is null without an active window; hence the
        // wait above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(chain, (QStringList{"ItemCard", "DueButton", "AddButton", "DoneButton", "ChatButton", "AccountsButton",
                                  "Input"}))
        << "the composer, the list, the composer's buttons, the header, round again";
}

// Scrolling hands cards on to the rows that come into view, but never the
// card whose prompt is open: its handler acts on the item it was opened for.
TEST_F(ListWindow, ACardWaitingInItsPromptKeepsItsItemWhileTheListScrolls) {
    std::string tasks;
    for (int i = 1; i <= 60; ++i)
        tasks += std::string(i > 1 ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"title":"t"})";
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"tasks":[)" + tasks + "]}"));
    Window().show();
    Load();
    QPointer<TItemCard> card = Window().Cards()[2];  // not the keyboard's row, which always keeps its card
    auto* bar = Get<QScrollArea>("ListScroll")->verticalScrollBar();
    bool shownWhileAsked = false;
    ModalDriver driver;
    driver.WhenModal([&](QWidget* prompt) {
        // Scrolls to the far end while the delete prompt is still open, which would normally hand
        // this card to another row.
        bar->setValue(bar->maximum());
        // The pointer is tested first because the card may have been deleted. The result is stored
        // here and checked once the prompt has closed.
        shownWhileAsked = card && !card->isHidden() && card->Item().Id == 3;
        qobject_cast<QMessageBox*>(prompt)->button(QMessageBox::Yes)->click();
    });
    for (QAction* a : card->Menu()->actions())
        if (a->text() == "Delete") a->trigger();
    ASSERT_TRUE(driver.Ran());
    EXPECT_TRUE(shownWhileAsked) << "the card stays with its item while its prompt is open";
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/tasks/3/delete"), 1u) << "the item the prompt was opened for";
    // Scrolls again because the reload after the deletion may have moved the list.
    bar->setValue(bar->maximum());
    EXPECT_EQ(Window().Cards().back()->Item().Id, 60) << "the rows in view have cards";
    // Sixty items need fewer than thirty cards, so cards are not made for every row. An index into
    // Cards() is therefore not a position in the whole list.
    EXPECT_LT(Window().Cards().size(), 30u);
}
