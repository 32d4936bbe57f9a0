// The chat window: the room that goes with the user's list, who is in it,
// the messages, a line to write one, and for the host a switch that turns
// the chat off and on. It reloads the room every five seconds while open.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "pace.h"
#include "session_dialog.h"
#include "status_line.h"
#include "tovik_models.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tovik {

class TMessageLog;

class TfrmChat : public TSessionDialog, public TStatusLine {
public:
    // Opens the window over `owner` and returns at once. `draft` is the
    // unsent text: in the line when the window opens, and what is left there
    // when it closes; it must outlive the window.
    static void Open(QWidget* owner, TAccountSession& session, QString& draft,
                     std::chrono::milliseconds refresh = TPace().ChatRefresh);

    // Builds the window and asks for the room (a failure shows in it), and
    // again every `refresh` while it is shown.
    TfrmChat(QWidget* owner, TAccountSession& session, std::chrono::milliseconds refresh = TPace().ChatRefresh);
    ~TfrmChat() override;

    QTimer* RefreshTimer() const { return RefreshTimer_; }

    // Asks for the room; a tick while a call is still out is skipped.
    void LoadRoom();
    void SendClick();
    void ToggleClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void BuildUI(std::chrono::milliseconds refresh);
    void PlaceControls();
    void Render();
    void RenderPeople();
    void RenderMessages();
    void AllowPosting(bool allowed);
    void ShowLoadFailure(const std::exception& error);

    int FailedRefreshes_ = 0;  // in a row, since the last good one
    TChatRoom RoomState_;

    QLabel* TitleLabel = nullptr;
    QLabel* RoomLabel = nullptr;
    QLabel* PeopleLabel = nullptr;
    QPlainTextEdit* MessageMemo = nullptr;
    QLineEdit* MessageEdit = nullptr;
    QPushButton* SendButton = nullptr;
    QPushButton* ToggleButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QLabel* ErrorLabel = nullptr;
    QTimer* RefreshTimer_ = nullptr;
    std::unique_ptr<TMessageLog> Log_;
};

}  // namespace tovik
