/*
 * Keeps one copy of the room, RoomState_, and draws the window from it. The constructor builds the
 * widgets, starts the refresh timer and sends the first request. A refresh and a send each replace
 * RoomState_ with the room they get back and call Render; the host's switch gets its new room
 * through LoadRoom. A failed call leaves RoomState_ as it was, so the messages already on screen
 * stay readable.
 */
#include "chat_form.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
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
QString ChatOffText() {
    return QCoreApplication::translate("TfrmChat", "The host has turned chat off. What was said stays readable.");
}

// A filled circle marks someone online, a hollow one someone who is not. The host suffix carries
// its own leading space inside the translated text, so a translation has to keep that space.
QString PersonPart(const TChatPerson& person) {
    QString part = person.Online ? QStringLiteral("\u25CF ") : QStringLiteral("\u25CB ");
    //: The user, among the chat's people and as the author of a message
    part += person.IsYou ? QCoreApplication::translate("TfrmChat", "You") : IsolatedUtf8(person.Name);
    if (person.IsHost) part += QCoreApplication::translate("TfrmChat", " (host)");
    return part;
}

}  // namespace

void TfrmChat::Open(QWidget* owner, TAccountSession& session, QString& draft, std::chrono::milliseconds refresh) {
    auto* window = new TfrmChat(owner, session, refresh);
    window->MessageEdit->setText(draft);
    // `draft` is captured by reference and written once, when the dialog finishes, which is why it
    // has to outlive the window.
    connect(window, &QDialog::finished, window, [window, &draft] { draft = window->MessageEdit->text(); });
    OpenOnScreen(*window);
}

TfrmChat::TfrmChat(QWidget* owner, TAccountSession& session, std::chrono::milliseconds refresh)
    : TSessionDialog(owner, session) {
    // The widgets come first because the callbacks of LoadRoom write to them.
    BuildUI(refresh);
    AttachBusyBar();
    LoadRoom();
}

// Defined here because destroying Log_ needs the complete TMessageLog, which the header only
// declares.
TfrmChat::~TfrmChat() = default;

void TfrmChat::BuildUI(std::chrono::milliseconds refresh) {
    SetUpWindow(*this, "frmChat", QCoreApplication::translate("TfrmChat", "Chat"), 460, 560);

    TitleLabel = MakePlainLabel(this, "TitleLabel", QCoreApplication::translate("TfrmChat", "Chat"));
    UseDisplayFont(*TitleLabel, 16);
    RoomLabel = MakePlainLabel(this, "RoomLabel");
    UseLabelFont(*RoomLabel, 8, false);
    SetTextColour(*RoomLabel, MutedColour);

    ToggleButton = MakeButton(this, "ToggleButton", QString());
    // Stays hidden and without a caption until Render has a room that says whether the user is its
    // host.
    ToggleButton->hide();
    connect(ToggleButton, &QPushButton::clicked, this, &TfrmChat::ToggleClick);
    CloseButton = MakeButton(this, "CloseButton", QCoreApplication::translate("TfrmChat", "Close"));
    // Rejecting emits `finished`, the signal that makes Open's handler save the draft.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    PeopleLabel = MakePlainLabel(this, "PeopleLabel");
    PeopleLabel->setWordWrap(true);
    UseLabelFont(*PeopleLabel, 8, true);
    SetTextColour(*PeopleLabel, SuccessColour);

    MessageMemo = MakeChild<QPlainTextEdit>(this, "MessageMemo");
    MessageMemo->setReadOnly(true);
    MessageMemo->setAccessibleName(QCoreApplication::translate("TfrmChat", "Messages"));
    MessageMemo->setFrameShape(QFrame::NoFrame);
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MessageMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetBaseColour(*MessageMemo, SurfaceColour);
    // The log works on MessageMemo, so the memo must exist first. As a member, Log_ is destroyed
    // before the base class deletes the child widgets.
    Log_ = std::make_unique<TMessageLog>(*MessageMemo);

    ErrorLabel = MakePlainLabel(this, "ErrorLabel");
    UseLabelFont(*ErrorLabel, 8, false);
    SetStatusLabel(*ErrorLabel);

    MessageEdit = MakeChild<QLineEdit>(this, "MessageEdit");
    MessageEdit->setPlaceholderText(QCoreApplication::translate("TfrmChat", "Say something to the others"));
    MessageEdit->setAccessibleName(QCoreApplication::translate("TfrmChat", "Chat message"));
    MessageEdit->setAccessibleDescription(MessageEdit->placeholderText());
    SendButton = MakeButton(this, "SendButton", QCoreApplication::translate("TfrmChat", "Send"));
    // As the dialog's default button it is also pressed by Return in the message line.
    SendButton->setDefault(true);
    connect(SendButton, &QPushButton::clicked, this, &TfrmChat::SendClick);

    RefreshTimer_ = new QTimer(this);
    RefreshTimer_->setObjectName(QStringLiteral("RefreshTimer"));
    RefreshTimer_->setInterval(refresh);
    connect(RefreshTimer_, &QTimer::timeout, this, &TfrmChat::LoadRoom);
    // Ticks need the event loop, so none can come before the constructor has sent its own first
    // request.
    RefreshTimer_->start();

    PlaceControls();
    MessageEdit->setFocus();
}

// The buttons as wide as their captions need, "Turn chat off" or "on"
// alike; the window widens for a translation that runs longer.
void TfrmChat::PlaceControls() {
    // Measured from both captions because the button's own is still empty here, and so that
    // switching between them later never needs a new layout.
    const int toggleWidth =
        std::max(CaptionWidth(*ToggleButton, QCoreApplication::translate("TfrmChat", "Turn chat off"), 90),
                 CaptionWidth(*ToggleButton, QCoreApplication::translate("TfrmChat", "Turn chat on"), 90));
    const int closeWidth = CaptionWidth(*CloseButton, 90);
    const int sendWidth = CaptionWidth(*SendButton, 84);
    const int titleWidth = TitleLabel->fontMetrics().horizontalAdvance(TitleLabel->text()) + 4;
    // The sum is the top row from left to right: margin, title, gap, toggle, gap, close, margin.
    // With a title of 100, a toggle of 220 and a close button of 90 it is 472, so W is 472; the
    // toggle then starts at 360 - 8 - 220 = 132, just 16 past the title's end.
    const int W = std::max(460, 16 + titleWidth + 16 + toggleWidth + 8 + closeWidth + 22);
    resize(W, height());
    const int closeLeft = W - 22 - closeWidth;
    const int sendLeft = W - 22 - sendWidth;
    Place(*TitleLabel, 16, 14, std::max(200, titleWidth), 28);
    Place(*RoomLabel, 16, 42, 300, 16);
    Place(*ToggleButton, closeLeft - 8 - toggleWidth, 14, toggleWidth, 26);
    Place(*CloseButton, closeLeft, 14, closeWidth, 26);
    Place(*PeopleLabel, 16, 66, W - 38, 34);
    Place(*MessageMemo, 16, 104, W - 38, 372);
    Place(*ErrorLabel, 16, 480, W - 38, 16);
    Place(*MessageEdit, 16, 500, sendLeft - 8 - 16, 26);
    Place(*SendButton, sendLeft, 500, sendWidth, 26);
}

void TfrmChat::hideEvent(QHideEvent* event) {
    RefreshTimer_->stop();
    QDialog::hideEvent(event);
}

void TfrmChat::LoadRoom() {
    if (Busy()) return;  // the last refresh (or a send) is still out
    // The request captures nothing of the window; the room it returns is handed to the next
    // function, which alone changes RoomState_.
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
    // With nothing on screen to go stale, the failure is told at once and not counted.
    if (RoomState_.Messages.empty()) return SayFailure(error);
    // The first failure makes the count 1 and stays silent, the second makes it 2 and is told. A
    // failure, a good refresh and another failure say nothing, since Render sets the count back to
    // 0.
    if (++FailedRefreshes_ < kFailuresBeforeStale) return;
    Say(QCoreApplication::translate("TfrmChat", "The messages may be out of date: %1").arg(FailureText(error)), true);
}

// A fresh room, from a refresh or a send.
void TfrmChat::Render() {
    FailedRefreshes_ = 0;
    // A room without a name leaves the label as it was.
    if (!RoomState_.Room.empty()) RoomLabel->setText(IsolatedUtf8(RoomState_.Room));
    RenderPeople();
    RenderMessages();
    AllowPosting(RoomState_.CanPost);
    ToggleButton->setVisible(RoomState_.IsHost);
    // The caption names what a click will do, not the present state: an open chat offers "Turn
    // chat off".
    ToggleButton->setText(RoomState_.Open ? QCoreApplication::translate("TfrmChat", "Turn chat off")
                                          : QCoreApplication::translate("TfrmChat", "Turn chat on"));
    // Runs on every good answer, so a failure told earlier does not outlast the next room.
    Say(RoomState_.CanPost ? QString() : ChatOffText(), true);
}

void TfrmChat::RenderPeople() {
    QString line;
    int online = 0;
    // Builds a line such as "● You (host)   ○ Guest      1 here now". The separator goes in only
    // once the line has text, so the first person gets none.
    for (const TChatPerson& person : RoomState_.People) {
        if (person.Online) ++online;
        if (!line.isEmpty()) line += QStringLiteral("   ");
        line += PersonPart(person);
    }
    PeopleLabel->setText(line + QStringLiteral("      ") +
                         //: %1 is how many of the chat's people are online
                         QCoreApplication::translate("TfrmChat", "%1 here now").arg(QLocale().toString(online)));
}

void TfrmChat::RenderMessages() {
    std::vector<QString> entries;
    entries.reserve(RoomState_.Messages.size());
    // Each entry is the author's line, the body indented by four spaces below it, and an empty
    // line. The entries are built anew from the whole room each time.
    for (const TChatMessage& message : RoomState_.Messages)
        entries.push_back(
            (message.Mine ? QCoreApplication::translate("TfrmChat", "You") : IsolatedUtf8(message.Author)) +
            QStringLiteral("\n    ") + IsolatedUtf8(message.Body) + QStringLiteral("\n\n"));
    Log_->Show(entries);
}

// A line switched off while it has the focus hands the focus to the
// messages, where neither Space nor Return presses anything; the draft stays
// in the line, and the focus goes back to it when posting is allowed again.
void TfrmChat::AllowPosting(bool allowed) {
    // Must come before the line is disabled: Qt takes the focus from a widget being disabled and
    // would pick the next one itself.
    if (!allowed && MessageEdit->hasFocus()) MessageMemo->setFocus();
    // Worked out before setEnabled, which would make the line look as if it had been enabled all
    // along. Asking for a disabled line keeps an ordinary refresh from pulling the focus away from
    // someone reading the messages.
    const bool giveBack = allowed && !MessageEdit->isEnabled() && MessageMemo->hasFocus();
    MessageEdit->setEnabled(allowed);
    SendButton->setEnabled(allowed);
    if (giveBack) MessageEdit->setFocus();
}

void TfrmChat::SendClick() {
    // The untrimmed text is kept for the comparison when the answer comes: after sending "hello "
    // the line still holds the space, and comparing it with the trimmed "hello" would never clear
    // it.
    const QString typed = MessageEdit->text();
    const QString text = TrimControls(typed);
    // SendClick can be called without the button, so the button's state is checked here as well;
    // it is off while a send is out or posting is not allowed.
    if (text.isEmpty() || !SendButton->isEnabled()) return;
    SendButton->setEnabled(false);  // one message goes once
    CallOut([body = ToUtf8(text)](const TTovikApi& api, const std::string& token) { return api.Say(token, body, 0); },
            [this, typed](TChatRoom room) {
                RoomState_ = std::move(room);
                if (MessageEdit->text() == typed) MessageEdit->clear();  // what was typed since stays
                Render();
            },
            [this](const std::exception& error) {
                // A failed send brings no new room, so the last known CanPost decides. The text
                // stays in the line for another try.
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
