// The crossed-off window: the finished items with their numbers and notes;
// a note can be added to one, or it can be put back on the list.
#pragma once

#include <functional>
#include <string>

#include "session_dialog.h"
#include "status_line.h"
#include "tovik_models.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tovik {

class TfrmDone : public TSessionDialog, public TStatusLine {
public:
    // Opens the window over `owner` and returns at once; `closed` runs when
    // it has closed. Its changes belong to the session: closing the window
    // does not drop them.
    static void Open(QWidget* owner, TAccountSession& session, std::function<void()> closed);

    // Builds the window and asks for the finished items (a failure shows in it).
    TfrmDone(QWidget* owner, TAccountSession& session);

    const TTodoItems& Items() const { return Items_; }
    int32_t Total() const { return Total_; }

    void LoadItems();
    // A copy of the selected row's item; false (and an empty item) when no row is selected.
    bool Selected(TTodoItem& item) const;

    void NoteClick();
    void PutBackClick();

private:
    void BuildUI();
    void PlaceControls();
    void Render();
    // Reloads the window's list after a change, while the window lasts.
    std::function<void()> ThenReload();
    TFailureHandler FailedHere();

    TTodoItems Items_;
    int32_t Total_ = 0;

    QLabel* TitleLabel = nullptr;
    QLabel* CountLabel = nullptr;
    QListWidget* ItemList = nullptr;
    QPushButton* NoteButton = nullptr;
    QPushButton* PutBackButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* ErrorLabel = nullptr;
};

}  // namespace tovik
