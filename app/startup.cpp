#include "startup.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>

#include "command_desk.h"
#include "command_line.h"
#include "hand_over.h"
#include "main_form.h"
#include "reminder_set.h"
#include "sign_in_form.h"
#include "tovik_api.h"
#include "tovik_dock.h"
#include "single_instance.h"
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

int Run(const std::string& baseUrl, const TCommandLine& line) {
    std::unique_ptr<TAccountStore> openedStore = OpenStore();
    TAccountStore& store = *openedStore;
    TTovikApi api(baseUrl);
    TCommandDesk desk;
    TInstanceServer server([&desk](const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
        desk.Handle(command, std::move(answer));
    });
    if (server.Listen() == TInstanceServer::TOutcome::AnotherRuns) {
        // Another start got there first: it gets this start's request.
        SendToInstance({line.QuickAdd ? TInstanceCommand::QuickAdd : TInstanceCommand::Show, {}, {}});
        return 0;
    }
    if (!store.HasActive() && !TfrmSignIn::SignIn(nullptr, store, api)) return 0;

    TfrmMain list(nullptr, store, api);
    list.SetAwayMenu({&InstallDockMenu, &DockAvailable});
    TReminderSet reminders(list, QDBusConnection::sessionBus());
    list.LoadList();
    // In the tray only where there is one to come back from; the icon is
    // there from the start, whatever the first load brings.
    const bool stayHidden = (line.Hidden || line.QuickAdd) && DockAvailable();
    if (stayHidden && !DockTrayIcon()) list.BuildAwayMenu();
    if (!stayHidden) {
        PlaceOnScreen(list);
        list.show();
    }
    desk.Attach(list);
    if (line.QuickAdd) desk.OpenQuickAdd();
    const int status = QApplication::exec();
    desk.Detach();
    RemoveDockMenu();  // its actions reach the list window
    return status;
}

}  // namespace

int RunProgram(int argc, char** argv, const std::string& baseUrl) {
    QCoreApplication::setApplicationName(QStringLiteral("TovikTodo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVIK_VERSION));
    TCommandLine line;
    if (const std::optional<int> status = ParseCommandLine(ArgumentsOf(argc, argv), line)) return *status;
    if (const std::optional<int> status = HandOver(argc, argv, line)) return *status;

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("tovik"));
    QApplication::setWindowIcon(ApplicationIcon());
    KeepRunningWithoutWindows();
    // The secret store's round trips run while the fonts load.
    PrefetchAccountsKey();
    RegisterFontSubstitutions();
    QFontMetrics(WindowFont()).height();  // loads the font database now
    try {
        return Run(baseUrl, line);
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("TovikTodo"),
                        QStringLiteral("TovikTodo cannot go on:\n") + QString::fromUtf8(e.what()));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
}

}  // namespace tovik
