// Windows open wholly inside a small screen: 1280x800 at a scale factor of
// 2, that is 640x400 for the windows (the test's environment sets both).
#include <cstdlib>

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "chat_form.h"
#include "main_form.h"
#include "sign_in_form.h"
#include "tovik_theme.h"
#include "ui_fixture.h"
#include "window_placement.h"

using namespace tovik;
using namespace tovik::test;

// Places each window before showing it, then compares its geometry with the free area of the
// screen.
TEST(Placement, EveryWindowOpensInsideAScaledSmallScreen) {
    // Qt measures in scaled units, so 1280x800 at a factor of 2 gives 640x400.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(640, 400)) << "the test's screen is 1280x800 at scale 2";
    WindowFixture fixture;
    TfrmMain list(nullptr, *fixture.Store, fixture.Api);
    TfrmSignIn signIn(nullptr, *fixture.Store, fixture.Api);
    TfrmChat chat(nullptr, fixture.Session());
    for (QWidget* window : std::initializer_list<QWidget*>{&list, &signIn, &chat}) {
        SCOPED_TRACE(window->objectName().toStdString());
        PlaceOnScreen(*window);
        window->show();
        EXPECT_GE(window->y(), area.top()) << "the title bar is on the screen";
        EXPECT_GE(window->x(), area.left());
        // A window whose minimum size exceeds the screen cannot fit, so only its top left corner
        // is held to the area.
        if (window->minimumHeight() <= area.height() && window->minimumWidth() <= area.width()) {
            EXPECT_TRUE(area.contains(window->geometry())) << "wholly inside";
        }
    }
    // Checked without that condition: the list window has to fit here whatever its minimum size.
    EXPECT_TRUE(area.contains(list.geometry())) << "the list window shrinks to fit";
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TOVIK_SCREEN_CONFIG, 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    // Qt reads the platform and the scale factor while the application object is built, so both
    // variables must be set before this line.
    QApplication app(argc, argv);
    RegisterFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
