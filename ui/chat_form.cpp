#include "chat_form.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>
#include <vector>

#include "account_session.h"
#include "message_log.h"
#include "text_utils.h"
#include "tovik_api.h"
#include "tovik_theme.h"
#include "widget_factory.h"

namespace tovik {

namespace {

constexpr int kFailuresBeforeStale = 2;
const QString kChatOff = QStringLiteral("The host has turned chat off. What was said stays readable.");

QString PersonPart(const TChatPerson& person) {
    QString part = person.Online ? QStringLiteral("\u25CF ") : QStringLiteral("\u25CB ");
    part += person.IsYou ? QStringLiteral("You") : IsolatedUtf8(person.Name);
    if (person.IsHost) part += QStringLiteral(" (host)");
    return part;
}

}  // namespace

void TfrmChat::Open(QWidget* owner, TAccountSession& session, QString& draft, std::chrono::milliseconds refresh) {
    auto* window = new TfrmChat(owner, session, refresh);
    window->MessageEdit->setText(draft);
    connect(window, &QDialog::finished, window, [window, &draft] { draft = window->MessageEdit->text(); });
    OpenOnScreen(*window);
}

TfrmChat::TfrmChat(QWidget* owner, TAccountSession& session, std::chrono::milliseconds refresh)
    : TSessionDialog(owner, session) {
    BuildUI(refresh);
    AttachBusyBar();
    LoadRoom();
}

TfrmChat::~TfrmChat() = default;

void TfrmChat::BuildUI(std::chrono::milliseconds refresh) {
    SetUpWindow(*this, "frmChat", QStringLiteral("Chat"), 460, 560);

    TitleLabel = MakePlainLabel(this, "TitleLabel", QStringLiteral("Chat"));
    TitleLabel->setGeometry(16, 14, 200, 28);
    UseDisplayFont(*TitleLabel, 16);
    RoomLabel = MakePlainLabel(this, "RoomLabel");
    RoomLabel->setGeometry(16, 42, 300, 16);
    UseLabelFont(*RoomLabel, 8, false);
    SetTextColour(*RoomLabel, MutedColour);

    ToggleButton = MakeButton(this, "ToggleButton", QString());
    ToggleButton->setGeometry(250, 14, 90, 26);
    ToggleButton->hide();
    connect(ToggleButton, &QPushButton::clicked, this, &TfrmChat::ToggleClick);
    CloseButton = MakeButton(this, "CloseButton", QStringLiteral("Close"));
    CloseButton->setGeometry(348, 14, 90, 26);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    PeopleLabel = MakePlainLabel(this, "PeopleLabel");
    PeopleLabel->setGeometry(16, 66, 422, 34);
    PeopleLabel->setWordWrap(true);
    UseLabelFont(*PeopleLabel, 8, true);
    SetTextColour(*PeopleLabel, SuccessColour);

    MessageMemo = MakeChild<QPlainTextEdit>(this, "MessageMemo");
    MessageMemo->setGeometry(16, 104, 422, 372);
    MessageMemo->setReadOnly(true);
    MessageMemo->setAccessibleName(QStringLiteral("Messages"));
    MessageMemo->setFrameShape(QFrame::NoFrame);
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MessageMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetBaseColour(*MessageMemo, SurfaceColour);
    Log_ = std::make_unique<TMessageLog>(*MessageMemo);

    ErrorLabel = MakePlainLabel(this, "ErrorLabel");
    ErrorLabel->setGeometry(16, 480, 422, 16);
    UseLabelFont(*ErrorLabel, 8, false);
    SetStatusLabel(*ErrorLabel);

    MessageEdit = MakeChild<QLineEdit>(this, "MessageEdit");
    MessageEdit->setGeometry(16, 500, 330, 26);
    MessageEdit->setPlaceholderText(QStringLiteral("Say something to the others"));
    MessageEdit->setAccessibleName(QStringLiteral("Chat message"));
    MessageEdit->setAccessibleDescription(MessageEdit->placeholderText());
    SendButton = MakeButton(this, "SendButton", QStringLiteral("Send"));
    SendButton->setGeometry(354, 500, 84, 26);
    SendButton->setDefault(true);
    connect(SendButton, &QPushButton::clicked, this, &TfrmChat::SendClick);

    RefreshTimer_ = new QTimer(this);
    RefreshTimer_->setObjectName(QStringLiteral("RefreshTimer"));
    RefreshTimer_->setInterval(refresh);
    connect(RefreshTimer_, &QTimer::timeout, this, &TfrmChat::LoadRoom);
    RefreshTimer_->start();

    MessageEdit->setFocus();
}

void TfrmChat::hideEvent(QHideEvent* event) {
    RefreshTimer_->stop();
    QDialog::hideEvent(event);
}

void TfrmChat::LoadRoom() {
    if (Busy()) return;  // the last refresh (or a send) is still out
    CallOut([](const TTovikApi& api, const std::string& token) { return api.Chat(token, 0); },
            [this](TChatRoom room) {
                RoomState_ = std::move(room);
                Render();
            },
            [this](const std::exception& error) { ShowLoadFailure(error); });
}

// With messages on screen one failed refresh goes unsaid (the next tick
// tries again); from the second in a row on, the messages may be old.
void TfrmChat::ShowLoadFailure(const std::exception& error) {
    if (RoomState_.Messages.empty()) return SayFailure(error);
    if (++FailedRefreshes_ < kFailuresBeforeStale) return;
    Say(QCoreApplication::translate("TfrmChat", "The messages may be out of date: %1").arg(FailureText(error)), true);
}

// A fresh room, from a refresh or a send.
void TfrmChat::Render() {
    FailedRefreshes_ = 0;
    if (!RoomState_.Room.empty()) RoomLabel->setText(IsolatedUtf8(RoomState_.Room));
    RenderPeople();
    RenderMessages();
    AllowPosting(RoomState_.CanPost);
    ToggleButton->setVisible(RoomState_.IsHost);
    ToggleButton->setText(RoomState_.Open ? QStringLiteral("Turn chat off") : QStringLiteral("Turn chat on"));
    Say(RoomState_.CanPost ? QString() : kChatOff, true);
}

void TfrmChat::RenderPeople() {
    QString line;
    int online = 0;
    for (const TChatPerson& person : RoomState_.People) {
        if (person.Online) ++online;
        if (!line.isEmpty()) line += QStringLiteral("   ");
        line += PersonPart(person);
    }
    PeopleLabel->setText(line + QStringLiteral("      ") + QString::number(online) + QStringLiteral(" here now"));
}

void TfrmChat::RenderMessages() {
    std::vector<QString> entries;
    entries.reserve(RoomState_.Messages.size());
    for (const TChatMessage& message : RoomState_.Messages)
        entries.push_back((message.Mine ? QStringLiteral("You") : IsolatedUtf8(message.Author)) +
                          QStringLiteral("\n    ") + IsolatedUtf8(message.Body) + QStringLiteral("\n\n"));
    Log_->Show(entries);
}

// A line switched off while it has the focus hands the focus to the
// messages, where neither Space nor Return presses anything; the draft stays
// in the line, and the focus goes back to it when posting is allowed again.
void TfrmChat::AllowPosting(bool allowed) {
    if (!allowed && MessageEdit->hasFocus()) MessageMemo->setFocus();
    const bool giveBack = allowed && !MessageEdit->isEnabled() && MessageMemo->hasFocus();
    MessageEdit->setEnabled(allowed);
    SendButton->setEnabled(allowed);
    if (giveBack) MessageEdit->setFocus();
}

void TfrmChat::SendClick() {
    const QString typed = MessageEdit->text();
    const QString text = TrimControls(typed);
    if (text.isEmpty() || !SendButton->isEnabled()) return;
    SendButton->setEnabled(false);  // one message goes once
    CallOut([body = ToUtf8(text)](const TTovikApi& api, const std::string& token) { return api.Say(token, body, 0); },
            [this, typed](TChatRoom room) {
                RoomState_ = std::move(room);
                if (MessageEdit->text() == typed) MessageEdit->clear();  // what was typed since stays
                Render();
            },
            [this](const std::exception& error) {
                SendButton->setEnabled(RoomState_.CanPost);
                SayFailure(error);
            });
}

void TfrmChat::ToggleClick() {
    CallOut(
        [open = !RoomState_.Open](const TTovikApi& api, const std::string& token) { api.SetChatEnabled(token, open); },
        [this] { LoadRoom(); }, ShowFailure());
}

}  // namespace tovik
