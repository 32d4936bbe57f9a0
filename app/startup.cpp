#include "startup.h"

#include "font_configuration_load.h"
#include "heap_policy.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include "accessibility.h"
#include "account_notice_handover.h"
#include "appearance.h"
#include "command_desk.h"
#include "command_line.h"
#include "hand_over.h"
#include "home_check.h"
#include "keyring_wait.h"
#include "language.h"
#include "main_form.h"
#include "network_watch.h"
#include "reminder_set.h"
#include "session_host.h"
#include "sign_in_form.h"
#include "single_instance.h"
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
        const QString problem =
            QCoreApplication::translate("Startup", "The remembered accounts in %1 could not be read.")
                .arg(QString::fromStdString(TAccountStore::StorePath()));
        throw std::runtime_error(problem.toStdString() + "\n" + e.what());
    }
}

// Installs the tray menu, and starts what else waits (`Then`), once the
// list window has painted for the first time, so that they cost nothing on
// the way to that paint; later installs go straight through. The latest
// actions handed in win. A window that is not painted soon (on another
// workspace) does not keep them away for longer than kLatestTrayMs.
class TrayAfterFirstPaint : public QObject {
public:
    static constexpr int kLatestTrayMs = 2000;

    explicit TrayAfterFirstPaint(QWidget& window) : Window_(window) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kLatestTrayMs, this, [this] { BecomeReady(); });
    }

    void Install(TDockAction showList, TDockAction addItem, TDockAction showDone, TDockAction showChat) {
        Pending_ = {std::move(showList), std::move(addItem), std::move(showDone), std::move(showChat)};
        HasPending_ = true;
        if (Ready_) InstallPending();
    }

    void Then(std::function<void()> start) {
        if (Ready_) return start();
        Waiting_.push_back(std::move(start));
    }

protected:
    // The first widget of the window painted: the window's first paint is
    // under way, and reaches the screen before the next turn of the loop.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!Painting_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &Window_) {
            Painting_ = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { BecomeReady(); });
        }
        return false;
    }

private:
    void BecomeReady() {
        if (Ready_) return;
        Ready_ = true;
        qApp->removeEventFilter(this);
        InstallPending();
        for (auto& start : std::exchange(Waiting_, {})) start();
    }

    void InstallPending() {
        if (!HasPending_) return;
        HasPending_ = false;
        auto& [showList, addItem, showDone, showChat] = Pending_;
        InstallDockMenu(std::move(showList), std::move(addItem), std::move(showDone), std::move(showChat));
    }

    QWidget& Window_;
    std::array<TDockAction, 4> Pending_;
    std::vector<std::function<void()>> Waiting_;
    bool HasPending_ = false;
    bool Painting_ = false;
    bool Ready_ = false;
};

int Run(const std::string& baseUrl, const TCommandLine& line, TAppearance& appearance, const TPace& pace) {
    std::unique_ptr<TAccountStore> openedStore = OpenStore();
    TAccountStore& store = *openedStore;
    // Told once: in the sign-in window if one opens, else after the list's
    // first good load.
    TAccountNoticeHandover notices(store);
    TTovikApi api(baseUrl);
    TCommandDesk desk;
    TInstanceServer server([&desk](const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
        desk.Handle(command, std::move(answer));
    });
    const TInstanceServer::TOutcome listening = server.Listen();
    if (listening == TInstanceServer::TOutcome::AnotherRuns) {
        // Another start got there first: it gets this start's request.
        SendToInstance(ShowCommandFor(line));
        return 0;
    }
    // Without its socket, the next start would not find this program and
    // would become a second one on the same files.
    if (listening == TInstanceServer::TOutcome::Unavailable)
        throw std::runtime_error(QCoreApplication::translate(
                                     "Startup", "Its socket could not be opened, so a second start would not find it.")
                                     .toStdString());
    if (!store.HasActive() && !TfrmSignIn::SignIn(nullptr, store, api, notices.ForWindows())) return 0;

    // Before the list window, so that it goes after it: the session's last
    // words (an add it could not finish) reach `--add` while the desk lasts.
    TSessionHost sessions(store, api);
    sessions.SendPendingSignOuts();
    TfrmMain list(nullptr, sessions);
    list.UseAccountNotices(notices.ForWindows());
    TrayAfterFirstPaint tray(list);
    list.SetAwayMenu({[&tray](TDockAction showList, TDockAction addItem, TDockAction showDone, TDockAction showChat) {
                          tray.Install(std::move(showList), std::move(addItem), std::move(showDone),
                                       std::move(showChat));
                      },
                      &DockAvailable, &ShowDockCounts});
    // The last list known paints at once; the service's answer replaces it.
    list.ShowCachedList();
    list.UseChatRefresh(pace.ChatRefresh);
    TReminderSet reminders(list, QDBusConnection::sessionBus(), pace.BackgroundRefresh);
    SetDockExtras(reminders.Options.Actions() << appearance.MenuAction());
    appearance.OnNotKept([&list](const QString& text) { list.Say(text, true); });
    list.AddHeaderActions({appearance.MenuAction()});
    list.LoadList();
    // In the tray only where there is one to come back from; the icon is
    // there from the start, whatever the first load brings.
    const bool stayHidden = (line.Hidden || line.QuickAdd) && DockAvailable();
    if (stayHidden) list.BuildAwayMenu();
    if (!stayHidden) {
        PlaceOnScreen(list);
        list.show();
    }
    desk.Attach(list);
    // Made after the first paint: it connects to the system bus and loads
    // the network backend.
    std::unique_ptr<TNetworkWatch> network;
    tray.Then([&network, &sessions] {
        network = std::make_unique<TNetworkWatch>();
        QObject::connect(network.get(), &TNetworkWatch::ChanceToReconnect, &sessions, [&sessions] {
            if (TAccountSession* session = sessions.Session()) session->TryAgainNow();
        });
    });
    if (line.QuickAdd) desk.OpenQuickAdd();
    const int status = QApplication::exec();
    desk.Detach();
    RemoveDockMenu();  // its actions reach the list window
    appearance.OnNotKept({});
    // The session goes with this scope and abandons its calls, keeping the
    // changes that never left for the next start; the application object
    // waits only for those calls to unwind.
    return status;
}

// Qt takes a start's activation token out of the environment while it
// builds the application object; the key's thread, whose libraries read
// the environment, does not run beside that.
bool QtTakesAStartToken() {
    return std::getenv("DESKTOP_STARTUP_ID") || std::getenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace

int RunProgram(int argc, char** argv, const std::string& baseUrl, const TPace& pace) {
    UseOneHeapForAllThreads();
    QCoreApplication::setApplicationName(QStringLiteral("TovikTodo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVIK_VERSION));
    TLanguage language(TLanguage::ProgramFolder());
    TCommandLine line;
    if (const std::optional<int> status = ParseCommandLine(ArgumentsOf(argc, argv), line, ReadStandardInput, &language))
        return *status;
    if (const std::optional<int> status = RefuseWithoutHome(argc, argv, language)) return *status;
    if (const std::optional<int> status = HandOver(argc, argv, line, language)) return *status;

    // The application object sets the same locale again: set first, it
    // does not change under the key's thread.
    std::setlocale(LC_ALL, "");
    const bool keyBeforeQt = !QtTakesAStartToken();
    if (keyBeforeQt) ReadAccountsKeyEarly();
    QApplication app(argc, argv);
    if (!keyBeforeQt) ReadAccountsKeyEarly();
    TFontConfigurationLoad fontConfiguration;
    // The secret store's round trips run while Qt, the fonts and the
    // desktop's preferences load; the window's thread never waits for them.
    PrefetchAccountsKey(TAccountStore::LockFilePath());
    NeverWaitForTheKeyring(TAccountStore::LockFilePath());
    language.Install();
    QApplication::setApplicationName(QStringLiteral("TovikTodo"));
    QApplication::setDesktopFileName(QStringLiteral("tovik"));
    QApplication::setWindowIcon(ApplicationIcon());
    KeepRunningWithoutWindows();
    // Asked now, so that the desktop's dark preference is known by the first window.
    TAppearance appearance(QDBusConnection::sessionBus());
    RegisterFontSubstitutions();
    InstallAccessibility();
    fontConfiguration.Wait();
    QFontMetrics(WindowFont()).height();  // loads the font database now
    TKeyringWait keyring;
    keyring.AwaitAnswer();  // the accounts file is read with its answer
    try {
        return Run(baseUrl, line, appearance, pace);
    } catch (const std::exception& e) {
        QMessageBox box(
            QMessageBox::Critical, QStringLiteral("TovikTodo"),
            QCoreApplication::translate("Startup", "TovikTodo cannot go on:\n") + QString::fromUtf8(e.what()));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
}

}  // namespace tovik
