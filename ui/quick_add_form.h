// The small add window: the composer's line with "Due…" and "Add", near the
// top of the screen, opened from anywhere. Return adds and closes; Escape
// closes.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

#include "offline_queue.h"
#include "status_line.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tovik {

// Adds an item and then calls `done` with how the add ended and, unless
// added, what to tell (the failure's message); `done` may come later, from
// the window's thread.
using TItemAdder = std::function<void(const QString& title, const QString& due,
                                      std::function<void(TAddEnd end, const QString& text)> done)>;

class TfrmQuickAdd : public QDialog, public TStatusLine {
public:
    explicit TfrmQuickAdd(TItemAdder adder);

    // Shows the window near the top of the screen under the pointer, in front,
    // with the caret in its line.
    void Present(const QString& activationToken = QString());
    void AddAndClose();
    void PickDue();

private:
    void BuildUI();
    void SetBusy(bool busy);
    void ClearLine();

    TItemAdder Adder_;
    QString PendingDue_;
    bool Adding_ = false;

    QWidget* ComposerPanel = nullptr;
    QLineEdit* Input = nullptr;
    QPushButton* DueButton = nullptr;
    QPushButton* AddButton = nullptr;
    QLabel* StatusLabel = nullptr;
};

}  // namespace tovik
