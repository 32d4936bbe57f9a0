// The program's two choices, "Remind me when items are due" and "Start at
// login", as checkable entries that the tray menu and the list window's
// header menu share, so both always show the same state.
#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>

class QAction;

namespace tovik {

class TProgramOptions {
public:
    // `remindersChanged` follows the reminders choice; `sayError` tells a
    // choice that could not be kept, or a start-at-login change that could
    // not be made.
    TProgramOptions(std::function<void(bool)> remindersChanged, std::function<void(const QString&)> sayError);
    ~TProgramOptions();
    TProgramOptions(const TProgramOptions&) = delete;
    TProgramOptions& operator=(const TProgramOptions&) = delete;

    QList<QAction*> Actions() const;

private:
    std::unique_ptr<QAction> Reminders_;
    std::unique_ptr<QAction> StartAtLogin_;
};

}  // namespace tovik
