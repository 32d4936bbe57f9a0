// main() for widget tests: a QApplication on the offscreen platform (unless
// the environment names another) with the program's font fallbacks and its
// accessible interfaces, as the program starts.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "accessibility.h"
#include "tovik_theme.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    tovik::RegisterFontSubstitutions();
    tovik::InstallAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
