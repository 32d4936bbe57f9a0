// The chat window: the room that goes with the user's list, who is in it,
// the messages, a line to write one, and for the host a switch that turns
// the chat off and on. It reloads the room every five seconds while open.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "tovik_models.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tovik {

class TCallRunner;
class TMessageLog;
class TTovikApi;

class TfrmChat : public QDialog {
public:
    // Opens the window modally and returns once it has closed. `draft` is the
    // unsent text: in the line when the window opens, and what is left there
    // when it closes.
    static void Show(QWidget* owner, const TTovikApi& api, const std::string& token, QString& draft);

    // Builds the window and asks for the room (a failure shows in it).
    TfrmChat(QWidget* owner, const TTovikApi& api, std::string token);
    ~TfrmChat() override;

    const TChatRoom& RoomState() const { return RoomState_; }
    QTimer* RefreshTimer() const { return RefreshTimer_; }

    // Asks for the room; a tick while a call is still out is skipped.
    void LoadRoom();
    bool Busy() const;
    void SendClick();
    void ToggleClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void BuildUI();
    void Render();
    void RenderPeople();
    void RenderMessages();
    void AllowPosting(bool allowed);
    void ShowError(const QString& text);
    void ShowLoadFailure(const std::exception& error);

    std::string Token_;
    TCallRunner* Calls_ = nullptr;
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
