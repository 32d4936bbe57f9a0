#include "tovik_dock.h"

#include <array>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "tray_badge.h"

// Resources linked from a static library are registered by hand.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace tovik {

namespace {

enum Slot { ShowList, AddItem, ShowDone, ShowChat, SlotCount };

// The menu's state for the whole run: the actions as last installed, the
// menu and the tray icon (both owned by the application object).
struct DockState {
    std::array<TDockAction, SlotCount> Actions;
    QPointer<QMenu> Menu;
    QPointer<QSystemTrayIcon> Tray;
    int Open = -1;  // -1 until a list was counted
    int Overdue = 0;
    QList<QPointer<QAction>> Extras;
};

DockState& State() {
    static DockState state;
    return state;
}

// Reads the slot when chosen, so an entry always runs the latest action.
void Run(Slot slot) {
    if (const TDockAction& action = State().Actions[slot]) action();
}

QSystemTrayIcon& Tray() {
    DockState& state = State();
    if (!state.Tray) {
        state.Tray = new QSystemTrayIcon(BadgedIcon(ApplicationIcon(), state.Overdue), qApp);
        state.Tray->setToolTip(state.Open < 0 ? QStringLiteral("TovikTodo") : CountsToolTip(state.Open, state.Overdue));
        QObject::connect(state.Tray, &QSystemTrayIcon::activated, [](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) Run(ShowList);
        });
        state.Tray->show();
    }
    return *state.Tray;
}

}  // namespace

void InstallDockMenu(TDockAction showList, TDockAction addItem, TDockAction showDone, TDockAction showChat) {
    DockState& state = State();
    state.Actions = {std::move(showList), std::move(addItem), std::move(showDone), std::move(showChat)};

    auto* menu = new QMenu(QStringLiteral("TovikTodo"));
    menu->setObjectName(QStringLiteral("DockMenu"));
    const std::array<const char*, SlotCount> titles = {
        QT_TRANSLATE_NOOP("TovikDock", "Show list"), QT_TRANSLATE_NOOP("TovikDock", "Add an item\u2026"),
        //: Menu entry: opens the window of the finished items
        QT_TRANSLATE_NOOP("TovikDock", "Crossed off"), QT_TRANSLATE_NOOP("TovikDock", "Chat")};
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (!state.Actions[slot]) continue;
        menu->addAction(QCoreApplication::translate("TovikDock", titles[slot]),
                        [slot] { Run(static_cast<Slot>(slot)); });
    }
    if (!state.Extras.isEmpty()) menu->addSeparator();
    for (QAction* extra : state.Extras)
        if (extra) menu->addAction(extra);
#ifdef Q_OS_MACOS
    menu->setAsDockMenu();
#else
    menu->addSeparator();
    menu->addAction(QCoreApplication::translate("TovikDock", "Quit TovikTodo"), qApp, &QCoreApplication::quit);
    Tray().setContextMenu(menu);
#endif
    // The old menu may be running the very action that led here.
    if (state.Menu) state.Menu->deleteLater();
    state.Menu = menu;
}

void ShowDockCounts(int open, int overdue) {
    DockState& state = State();
    state.Open = open;
    state.Overdue = overdue;
#ifdef Q_OS_MACOS
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QGuiApplication::setBadgeNumber(overdue > 0 ? overdue : 0);
#endif
#else
    if (!state.Tray) return;
    state.Tray->setIcon(BadgedIcon(ApplicationIcon(), overdue));
    state.Tray->setToolTip(CountsToolTip(open, overdue));
#endif
}

void RepaintDockIcon() {
    DockState& state = State();
    if (state.Tray) state.Tray->setIcon(BadgedIcon(ApplicationIcon(), state.Overdue));
}

void SetDockExtras(const QList<QAction*>& extras) {
    State().Extras.clear();
    for (QAction* extra : extras) State().Extras << extra;
}

void RemoveDockMenu() {
    DockState& state = State();
    state.Actions = {};
    state.Open = -1;
    state.Overdue = 0;
    delete state.Menu;
    delete state.Tray;
}

QIcon ApplicationIcon() {
    // The application's own icon once set, so the windows and the tray share
    // one decoded picture.
    QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) return icon;
    InitIconResources();
    return QIcon(QStringLiteral(":/tovik/tovik-64.png"));
}

bool DockAvailable() {
#ifdef Q_OS_MACOS
    return true;
#else
    return QSystemTrayIcon::isSystemTrayAvailable();
#endif
}

void KeepRunningWithoutWindows() {
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);
}

QMenu* DockMenu() {
    return State().Menu;
}

QSystemTrayIcon* DockTrayIcon() {
    return State().Tray;
}

}  // namespace tovik
