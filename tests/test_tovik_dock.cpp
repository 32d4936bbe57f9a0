// The Dock or tray menu, and the list window's actions behind it.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include "item_card.h"
#include "list_window_fixture.h"
#include "tovik_dock.h"
#include "tray_badge.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Drives the Dock or tray menu as a user would, by entry text, and checks what the list window
// does in return. The fixture hands the window an installer; Load() or show() then makes the
// window build the menu from scripted service replies. Entries() reads that menu back as text,
// with "-" for a separator, and gives an empty list when there is no menu. Menu and icon are
// reached through free functions, not through the window, so a test has to remove them before the
// next one starts.
QStringList Entries() {
    QStringList entries;
    if (QMenu* menu = DockMenu())
        for (QAction* a : menu->actions()) entries << (a->isSeparator() ? "-" : a->text());
    return entries;
}

// Needs an installed menu, since DockMenu() is dereferenced unchecked. Returning straight after
// trigger() means the loop touches no action once the handler has run, even if the handler rebuilt
// the menu.
void Choose(const QString& entry) {
    for (QAction* a : DockMenu()->actions())
        if (a->text() == entry) return a->trigger();
    ADD_FAILURE() << "no entry " << entry.toStdString();
}

class DockMenuTest : public ListWindow {
protected:
    void SetUp() override {
        ListWindow::SetUp();
        // The third member, which shows the counts, stays unset here; a test that wants the badge
        // calls SetAwayMenu again before it loads.
        Window().SetAwayMenu({&InstallDockMenu, [] { return true; }});
    }
    void TearDown() override { RemoveDockMenu(); }
};

// The label ends in the single character U+2026, not three dots, and both helpers compare text
// exactly.
const QString kAdd = QStringLiteral("Add an item\u2026");

}  // namespace

TEST_F(DockMenuTest, EntriesFollowTheChatButton) {
    EXPECT_EQ(DockMenu(), nullptr) << "no menu before the first good load";
    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    Load();
    EXPECT_EQ(Entries(), (QStringList{"Show list", kAdd, "Crossed off", "-", "Quit TovikTodo"}));

    Service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":true})"));
    Load();
    EXPECT_EQ(Entries(), (QStringList{"Show list", kAdd, "Crossed off", "Chat", "-", "Quit TovikTodo"}));

    // Six is the five actions plus the separator, so Chat is still among them; a menu rebuilt
    // without it would have five.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(500, ""));
    Load();
    EXPECT_EQ(Entries().size(), 6) << "a failed load keeps the last menu";

    InstallDockMenu({}, {}, {}, {});
    EXPECT_EQ(Entries(), (QStringList{"-", "Quit TovikTodo"})) << "every action unassigned";
}

TEST_F(DockMenuTest, InstallingAgainKeepsOneIconAndTheLatestActions) {
    int first = 0, second = 0;
    InstallDockMenu([&] { ++first; }, {}, {}, {});
    QSystemTrayIcon* icon = DockTrayIcon();
    InstallDockMenu([&] { ++second; }, {}, {}, {});
    EXPECT_EQ(DockTrayIcon(), icon);
    // The search covers children of the application object, so a second icon parented there would
    // make this 2.
    EXPECT_EQ(qApp->findChildren<QSystemTrayIcon*>().size(), 1);
    Choose("Show list");
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2) << "the entry and a left click on the icon";
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(second, 2) << "a right click only opens the menu";
}

TEST_F(DockMenuTest, AddAnItemRestoresTheWindowAndFocusesTheComposer) {
    Load();
    Window().show();
    // Minimized and then closed leaves two states to undo: showing the window alone would bring it
    // back still minimized.
    Window().setWindowState(Qt::WindowMinimized);
    Window().close();
    ASSERT_FALSE(Window().isVisible());
    // Focus starts on another widget, so finding it in the composer later can only be the entry's
    // doing.
    Get<QPushButton>("AccountsButton")->setFocus();
    Choose(kAdd);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Window().windowState() & Qt::WindowMinimized);
    EXPECT_EQ(Window().focusWidget(), Get<QWidget>("Input"));
}

TEST_F(DockMenuTest, CrossedOffShowsTheListFirstAndReloadsAfter) {
    Load();
    Window().close();
    Service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(200, R"({"total":0,"tasks":[]})"));
    const size_t loads = Count("GET", "/api/v1/tasks");
    bool listShownFirst = false;
    ModalDriver driver;
    driver.WhenModal([&](QWidget* w) {
        listShownFirst = Window().isVisible();
        w->close();
    });
    Choose("Crossed off");
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(listShownFirst);
    // The window closed goes, and reloads the list, once the loop turns.
    EXPECT_TRUE(WaitFor([&] { return Count("GET", "/api/v1/tasks") == loads + 1; }));
    // WaitFor stops at the first reload; settling gives a surplus second one time to arrive and be
    // counted.
    Settle();
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), loads + 1);
}

TEST_F(DockMenuTest, ADialogClosedWhileTheListIsHiddenDoesNotEndTheRun) {
    KeepRunningWithoutWindows();
    Load();
    Window().close();
    QTimer::singleShot(0, [] {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        dialog.exec();
        // exec() has returned by now, so the 50 ms run from the dialog's closing. A quit caused by
        // that closing would come first and end the run with 0 instead of 7.
        QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
    });
    EXPECT_EQ(QApplication::exec(), 7) << "the run went on after the dialog closed";

    QTimer::singleShot(0, [] { Choose("Quit TovikTodo"); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(DockMenuTest, WhileAPromptIsOpenTheEntriesBringItForward) {
    Window().show();
    Load();
    TItemCard* card = Window().Cards()[0];
    const size_t loads = Count("GET", "/api/v1/tasks");
    ModalDriver driver;
    bool promptStayedInFront = false;
    bool anotherWindowOpened = false;
    driver.WhenModal([&](QWidget* prompt) {
        ModalDriver stray;  // answers a window that should not have opened
        stray.WhenModal(
            [&](QWidget* w) {
                anotherWindowOpened = true;
                qobject_cast<QDialog*>(w)->reject();
            },
            prompt);
        for (const QString& entry : {QStringLiteral("Crossed off"), QStringLiteral("Show list"), kAdd}) Choose(entry);
        DockTrayIcon()->activated(QSystemTrayIcon::Trigger);
        promptStayedInFront = QApplication::activeModalWidget() == prompt && prompt->isVisible();
        // Rejecting declines the deletion and lets the Delete trigger below return. The result is
        // recorded before this, while the prompt is still up.
        qobject_cast<QDialog*>(prompt)->reject();
    });
    for (QAction* a : card->Menu()->actions())
        if (a->text() == "Delete") a->trigger();
    ASSERT_TRUE(driver.Ran());
    EXPECT_TRUE(promptStayedInFront);
    EXPECT_FALSE(anotherWindowOpened);
    EXPECT_EQ(Count("GET", "/api/v1/tasks"), loads) << "no reload under the prompt";
    ASSERT_FALSE(Window().Cards().empty());
    // A reload that rebuilt the cards would destroy this one while its own menu handler was still
    // running, hence the comparison by pointer.
    EXPECT_EQ(Window().Cards()[0], card) << "the card that owns the prompt is still there";
}

TEST_F(DockMenuTest, TheTrayIconIsThereFromTheFirstShowWhateverTheLoadDid) {
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(503, R"({"message":"Down."})"));
    Window().LoadList();
    EXPECT_EQ(DockTrayIcon(), nullptr);
    Window().show();
    ASSERT_NE(DockTrayIcon(), nullptr);
    EXPECT_TRUE(Entries().contains("Quit TovikTodo"));
}

TEST_F(DockMenuTest, TheTrayCarriesTheOverdueCountAndSaysWhatItCounts) {
    Window().SetAwayMenu({&InstallDockMenu, [] { return true; }, &ShowDockCounts});
    // The 12 comes from open_count although four tasks are listed; the 3 is counted from the
    // overdue flags of tasks 1, 3 and 4. Task 2 has no flag and counts as not overdue.
    Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, R"({"open_count":12,"tasks":[
        {"id":1,"title":"a","overdue":true},{"id":2,"title":"b"},{"id":3,"title":"c","overdue":true},
        {"id":4,"title":"d","overdue":true}]})"));
    Load();
    QSystemTrayIcon* tray = DockTrayIcon();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), "12 open, 3 overdue");
    const QImage badged = tray->icon().pixmap(22, 22).toImage();
    // QImage equality also compares the pixel format, which the trip through a pixmap can change,
    // so the expected image is converted first.
    EXPECT_EQ(badged, DrawCountBadge(ApplicationIcon(), 3, 22).convertToFormat(badged.format()));

    Service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"open_count":1,"tasks":[{"id":2,"title":"b"}]})"));
    Load();
    EXPECT_EQ(tray->toolTip(), "1 open, 0 overdue");
    EXPECT_EQ(tray->icon().pixmap(22, 22).toImage(), ApplicationIcon().pixmap(22, 22).toImage())
        << "no badge when nothing is overdue";
}
