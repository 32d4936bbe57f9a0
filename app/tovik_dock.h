// The Dock menu (macOS) or tray icon menu (elsewhere) of quick actions. It
// knows no window: it calls the actions it was last given.
#pragma once

#include "away_menu.h"

#include <QList>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace tovik {

// Builds a menu with one entry per assigned action ("Show list", "Add an
// item…", "Crossed off", "Chat") and installs it in place of the last one.
// Off macOS the menu sits on one tray icon, whose left click shows the list,
// and ends with "Quit TovikTodo".
void InstallDockMenu(TDockAction showList, TDockAction addItem, TDockAction showDone, TDockAction showChat);

// Shows the overdue count on the tray icon (drawn on it) or as the Dock
// tile's badge where the toolkit offers one, and both counts in the
// tray's tooltip. Kept for a tray icon made later.
void ShowDockCounts(int open, int overdue);

// Draws the tray icon again in the theme's shown variant.
void RepaintDockIcon();

// Entries of the program's own (checkable choices) that follow the four
// actions in every menu installed from now on; the caller keeps them alive.
void SetDockExtras(const QList<QAction*>& extras);

// Removes the menu and the tray icon and forgets the actions; call it
// before the windows the actions reach go.
void RemoveDockMenu();

// The program's icon: one size, decoded when it is first drawn and scaled
// from there (the desktop's launchers use the installed sizes).
QIcon ApplicationIcon();

// True while the desktop has a Dock or a system tray.
bool DockAvailable();

// Keeps the run going while no window is visible (closing a dialog with the
// list window hidden must not end it); the run ends by an explicit quit.
void KeepRunningWithoutWindows();

// The menu last installed and the tray icon (null on macOS and before the
// first install).
QMenu* DockMenu();
QSystemTrayIcon* DockTrayIcon();

}  // namespace tovik
