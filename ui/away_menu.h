// How the list window reaches the Dock or tray menu without knowing it:
// it hands its actions to an installer, and asks whether the desktop has a
// place from which a hidden window can be brought back.
#pragma once

#include <functional>

namespace tovik {

// A parameterless action; an empty one is "unassigned".
using TDockAction = std::function<void()>;

struct TAwayMenu {
    // Installs a menu of the assigned actions: show list, add item, show done, show chat.
    std::function<void(TDockAction, TDockAction, TDockAction, TDockAction)> Install;
    // True while a Dock or tray exists, so that a hidden list window can come back.
    std::function<bool()> CanBringBack;
    // Shows the number of open and of overdue items on the tray icon or Dock tile.
    std::function<void(int open, int overdue)> ShowCounts = nullptr;
};

}  // namespace tovik
