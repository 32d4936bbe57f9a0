#include "startup.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>

#include "main_form.h"
#include "sign_in_form.h"
#include "tovik_api.h"
#include "tovik_dock.h"
#include "tovik_keychain_protector.h"
#include "tovik_store.h"
#include "tovik_theme.h"
#include "window_placement.h"

namespace tovik {

namespace {

std::unique_ptr<TAccountStore> OpenStore() {
    try {
        return std::make_unique<TAccountStore>();
    } catch (const std::exception& e) {
        throw std::runtime_error("The remembered accounts in " + TAccountStore::StorePath() +
                                 " could not be read.\n" + e.what());
    }
}

int Run(const std::string& baseUrl) {
    std::unique_ptr<TAccountStore> openedStore = OpenStore();
    TAccountStore& store = *openedStore;
    TTovikApi api(baseUrl);
    if (!store.HasActive() && !TfrmSignIn::SignIn(nullptr, store, api)) return 0;

    TfrmMain list(nullptr, store, api);
    list.SetAwayMenu({&InstallDockMenu, &DockAvailable, &ShowDockCounts});
    list.LoadList();
    PlaceOnScreen(list);
    list.show();
    const int status = QApplication::exec();
    RemoveDockMenu();  // its actions reach the list window
    return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const std::string& baseUrl) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TovikTodo"));
    QApplication::setDesktopFileName(QStringLiteral("tovik"));
    QApplication::setWindowIcon(ApplicationIcon());
    KeepRunningWithoutWindows();
    // The secret store's round trips run while the fonts load.
    PrefetchAccountsKey();
    RegisterFontSubstitutions();
    QFontMetrics(WindowFont()).height();  // loads the font database now
    try {
        return Run(baseUrl);
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("TovikTodo"),
                        QStringLiteral("TovikTodo cannot go on:\n") + QString::fromUtf8(e.what()));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
}

}  // namespace tovik
