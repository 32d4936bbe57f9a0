/*
 * Refuses a start whose home folder HomeState() finds unusable, with one text for both standard
 * error and a message box. A usable home returns before any text is built or any QApplication
 * made, so the caller is still free to create its own application object.
 */
#include "home_check.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "language.h"
#include "tovik_paths.h"

namespace tovik {

namespace {

// Before the application object exists: in `language`'s words.
QString Refusal(THomeState state, const TLanguage& language) {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    switch (state) {
        case THomeState::Usable:
            break;
        case THomeState::Unset:
            return language.Text("HomeCheck", QT_TRANSLATE_NOOP("HomeCheck",
                                                                "TovikTodo cannot start: HOME is not set, so there is "
                                                                "no folder to keep its files in."));
        case THomeState::Relative:
            return language
                .Text("HomeCheck",
                      QT_TRANSLATE_NOOP("HomeCheck", "TovikTodo cannot start: HOME (%1) is not an absolute path."))
                .arg(home);
        case THomeState::NotAFolder:
            return language
                .Text("HomeCheck", QT_TRANSLATE_NOOP("HomeCheck", "TovikTodo cannot start: HOME (%1) is not a folder."))
                .arg(home);
    }
    // Usable ends here with an empty text; RefuseWithoutHome returns before it would ask for one.
    return QString();
}

// An empty variable counts as unset. This is asked before ShowOnScreen builds a QApplication,
// because Qt ends the process when it can open no display, and the status 1 would be lost.
bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void ShowOnScreen(int argc, char** argv, const QString& text) {
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    // These platforms draw nothing, even with DISPLAY set: nobody could close the box, and exec()
    // would wait for ever.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("TovikTodo"), text);
    box.setObjectName(QStringLiteral("HomeRefusal"));
    // HOME stands in the text as it was given; as plain text, a path such as /tmp/<b> is not read
    // as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

std::optional<int> RefuseWithoutHome(int argc, char** argv, const TLanguage& language) {
    const THomeState state = HomeState();
    if (state == THomeState::Usable) return std::nullopt;
    const QString text = Refusal(state, language);
    // Written before the box is tried, so the reason is out even if Qt ends the process over the
    // display.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (HasDisplay()) ShowOnScreen(argc, argv, text);
    return 1;
}

}  // namespace tovik
