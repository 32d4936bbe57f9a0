// TovikTodo: start-up and the run of the program.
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

namespace {

std::unique_ptr<tovik::TAccountStore> OpenStore() {
    try {
        return std::make_unique<tovik::TAccountStore>();
    } catch (const std::exception& e) {
        throw std::runtime_error("The remembered accounts in " + tovik::TAccountStore::StorePath() +
                                 " could not be read.\n" + e.what());
    }
}

int Run() {
    std::unique_ptr<tovik::TAccountStore> openedStore = OpenStore();
    tovik::TAccountStore& store = *openedStore;
    tovik::TTovikApi api(TOVIK_BASE_URL);
    if (!store.HasActive() && !tovik::TfrmSignIn::SignIn(nullptr, store, api)) return 0;

    tovik::TfrmMain list(nullptr, store, api);
    list.SetAwayMenu({&tovik::InstallDockMenu, &tovik::DockAvailable});
    list.Refresh();
    tovik::PlaceOnScreen(list);
    list.show();
    const int status = QApplication::exec();
    tovik::RemoveDockMenu();  // its actions reach the list window
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TovikTodo"));
    QApplication::setDesktopFileName(QStringLiteral("tovik"));
    QApplication::setWindowIcon(tovik::ApplicationIcon());
    tovik::KeepRunningWithoutWindows();
    // The secret store's round trips run while the fonts load.
    tovik::PrefetchAccountsKey();
    tovik::RegisterFontSubstitutions();
    QFontMetrics(QFont(QStringLiteral("Segoe UI"), 10)).height();  // loads the font database now
    try {
        return Run();
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("TovikTodo"),
                        QStringLiteral("TovikTodo cannot go on:\n") + QString::fromUtf8(e.what()));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
}
