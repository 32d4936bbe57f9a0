// What a later start and the running program say to each other over the
// instance socket, one JSON line at a time:
//   start:   {"command":"add","title":...,"due":...,"answer_by":T,"activation_token":...}
//   program: {"received":true}        at once, unless T has passed
//            {"working":true}         every second while the command runs
//            {"ok":...,"text":...}    its outcome, then the program hangs up
// T is a moment on the machine's monotonic clock (milliseconds), which all
// processes share: a program that reads the command after T (it was stopped
// or hung meanwhile) drops it unrun, since its sender has stopped waiting.
#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>

namespace tovik {

// The commands a running program takes; a connection that sends anything
// else is closed unanswered.
struct TInstanceCommand {
    enum Kind { Show, Add, QuickAdd };
    Kind Command = Show;
    QString Title;  // Add only
    QString Due;    // Add only, may be empty
    // What the start was given to bring a window forward; empty when nothing.
    QString ActivationToken;
};

struct TInstanceReply {
    bool Ok = false;
    QString Text;  // for the person who ran the command
};

namespace instance {

using namespace std::chrono_literals;

// The longest command a program takes, and the longest outcome a start
// reads (it holds service text: an item's title, a refusal).
constexpr qsizetype kMaxLineBytes = 16 * 1024;
constexpr qsizetype kMaxOutcomeBytes = 4 * 1024 * 1024;
// How long a start waits to connect, and for "received" after it sent.
constexpr auto kConnectWait = 2s;
constexpr auto kFirstAnswerWait = 3s;
// A start that has sent its command waits this much longer than the program
// may take to accept it, so an acceptance in time always reaches it.
constexpr auto kAnswerMargin = 1s;
// While a command runs: how often the program says so, and how long a
// silence the start takes before it gives up.
constexpr auto kWorkingEvery = 1s;
constexpr auto kLongestSilence = 15s;
// A connection that has not sent its command by then is dropped.
constexpr auto kCommandWait = 3s;

// Now on the monotonic clock shared by every process of the machine.
qint64 MonotonicMs();

// The line a start sends; `answerBy` on the monotonic clock.
QByteArray EncodeCommand(const TInstanceCommand& command, qint64 answerBy);
// True when the command's line is within kMaxLineBytes.
bool CommandFits(const TInstanceCommand& command);

struct TReceivedCommand {
    TInstanceCommand Command;
    qint64 AnswerBy = 0;
};
// Nothing for a line that is not one of the commands.
std::optional<TReceivedCommand> DecodeCommand(const QByteArray& line);

QByteArray ReceivedLine();
QByteArray WorkingLine();
QByteArray OutcomeLine(const TInstanceReply& reply);

// What a line from the program says.
struct TProgramLine {
    enum class EKind { Received, Working, Outcome, Other };
    EKind Kind = EKind::Other;
    TInstanceReply Reply;  // Outcome only
};
TProgramLine DecodeProgramLine(const QByteArray& line);

}  // namespace instance

}  // namespace tovik
