// The small add window: Return adds and closes, a failure keeps what was
// typed with the message under it, Escape closes, "Due…" goes with the add.
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "modal_driver.h"
#include "quick_add_form.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

struct Added {
    QString Title;
    QString Due;
};

class QuickAddTest : public ::testing::Test {
protected:
    // The window, whose adder answers with `error` (empty: added).
    TfrmQuickAdd* Open(const QString& error = QString()) {
        // The adder answers before it returns, so a failure is already on show when the click
        // comes back. The error is captured by value because the window keeps the adder after Open
        // has ended.
        Window = new TfrmQuickAdd([this, error](const QString& title, const QString& due, auto done) {
            Calls.push_back({title, due});
            done(error.isEmpty() ? TAddEnd::Added : TAddEnd::Failed, error);
        });
        Window->Present();
        return Window;
    }
    template <class T>
    T* Get(const char* name) {
        return Window->findChild<T*>(QLatin1String(name));
    }
    void Type(const QString& text) { QTest::keyClicks(Get<QLineEdit>("Input"), text); }

    // Turns null when the window is deleted. The fixture never deletes the window, so the tests
    // can see it go by itself after closing.
    QPointer<TfrmQuickAdd> Window;
    // Collects the adds of every window opened within one test.
    std::vector<Added> Calls;
};

}  // namespace

TEST_F(QuickAddTest, ReturnAddsAndCloses) {
    Open();
    EXPECT_EQ(Window->focusWidget(), Get<QLineEdit>("Input")) << "the caret starts in the line";
    // Measured from the top of the available area, so a panel there does not count. With 1000
    // usable pixels, the window must start less than 250 below it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LT(Window->y() - screen.top(), screen.height() / 4) << "near the top of the screen";
    Type("  water the plants ");
    QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Return);
    ASSERT_EQ(Calls.size(), 1u);
    // The spaces typed around the title are gone by the time the adder gets it.
    EXPECT_EQ(Calls[0].Title, "water the plants");
    EXPECT_EQ(Calls[0].Due, "");
    // Waits with the event loop running, as the deletion need not happen within the key press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.isNull(); }, 5000)) << "closed and gone";
}

TEST_F(QuickAddTest, AFailureKeepsWhatWasTypedWithTheMessage) {
    Open("Could not reach Tovik. Check your connection.");
    Type("call the dentist");
    Get<QPushButton>("AddButton")->click();
    // Stops the test here if the window has gone, since the lines below use it.
    ASSERT_FALSE(Window.isNull());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Get<QLineEdit>("Input")->text(), "call the dentist");
    EXPECT_EQ(WindowFixture::ShownText(*Window, "StatusLabel"), "Could not reach Tovik. Check your connection.");
    EXPECT_TRUE(Get<QLineEdit>("Input")->isEnabled());
    WindowFixture::SaveScreenshot(*Window, "quick-add-failed");
    // A failed add leaves the window open, so the test closes it.
    Window->close();
}

TEST_F(QuickAddTest, TheDueChoiceGoesWithTheAddAndEscapeCloses) {
    Open();
    ModalDriver driver;
    // Set up before the click, which blocks while the due dialog is open.
    driver.WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        dialog->setTextValue("friday 9am");
        dialog->accept();
    });
    Get<QPushButton>("DueButton")->click();
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(Get<QPushButton>("DueButton")->toolTip().isEmpty(), false);
    Type("book flights");
    QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Return);
    ASSERT_EQ(Calls.size(), 1u);
    // The due text arrives just as it was entered, not turned into a date.
    EXPECT_EQ(Calls[0].Due, "friday 9am");

    // Points the fixture at a second window, while Calls keeps the first add. The count must
    // therefore stay at 1 after Escape.
    Open();
    Type("not this");
    QTest::keyClick(Get<QLineEdit>("Input"), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.isNull(); }, 5000));
    EXPECT_EQ(Calls.size(), 1u) << "Escape adds nothing";
}
