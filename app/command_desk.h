// Runs the commands that later starts hand to the running program: show
// the list, add an item, open the small add window. Until the list window
// exists (while the user signs in) they wait; "show" brings the sign-in
// window forward meanwhile.
#pragma once

#include <utility>
#include <vector>

#include <QPointer>

#include "single_instance.h"
#include "tovik_models.h"

namespace tovik {

class TfrmMain;
class TfrmQuickAdd;

class TCommandDesk {
public:
    TCommandDesk() = default;
    ~TCommandDesk();
    TCommandDesk(const TCommandDesk&) = delete;
    TCommandDesk& operator=(const TCommandDesk&) = delete;

    void Handle(const TInstanceCommand& command, TInstanceServer::TAnswer answer);
    // From now on commands go to `list`; those that waited run now.
    void Attach(TfrmMain& list);
    // Before the list window goes: later commands are refused.
    void Detach();
    // Brought forward with `activationToken`, as BringForward takes it.
    void OpenQuickAdd(const QString& activationToken = QString());

private:
    void Run(const TInstanceCommand& command, const TInstanceServer::TAnswer& answer);

    TfrmMain* List_ = nullptr;
    bool Ended_ = false;
    std::vector<std::pair<TInstanceCommand, TInstanceServer::TAnswer>> Waiting_;
    QPointer<TfrmQuickAdd> QuickAdd_;
};

// What `tovik --add` prints for an added item: its number, title and due label.
QString AddedText(const TTodoItem& item);

}  // namespace tovik
