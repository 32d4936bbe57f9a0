#include "hand_over.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

#include "activation_token.h"
#include "clean_text.h"
#include "instance_client.h"
#include "instance_folder.h"
#include "language.h"
#include "notifier.h"

namespace tovik {

namespace {

using namespace std::chrono_literals;
using EKind = TInstanceAnswer::EKind;

constexpr auto kStartDeadline = 60s;

// Starts the program in the tray, detached from this start and its output.
qint64 StartHidden() {
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    program.setArguments({QStringLiteral("--hidden")});
    program.setStandardInputFile(QProcess::nullDevice());
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    return program.startDetached(&pid) ? pid : 0;
}

// Hands `command` to the program just started, once it listens.
TInstanceAnswer SendOnceStarted(const TInstanceCommand& command) {
    const qint64 pid = StartHidden();
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (pid > 0 && std::chrono::steady_clock::now() < deadline && ::kill(static_cast<pid_t>(pid), 0) == 0) {
        TInstanceAnswer answer = SendToInstance(command, 200ms);
        if (answer.Kind != EKind::NoProgram) return answer;
        std::this_thread::sleep_for(100ms);
    }
    return {EKind::Answered, {false, QCoreApplication::translate("HandOver", "TovikTodo could not be started.")}, {}};
}

void Write(std::FILE* stream, const QString& text) {
    std::fputs((OneLine(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// A failure of this start, line by line; on the desktop too when no
// terminal shows it and the start was not a command's (a click in a menu).
int Fail(const QString& text, bool onTheDesktop) {
    for (const QString& line : text.split(QLatin1Char('\n'))) Write(stderr, line);
    if (onTheDesktop && !::isatty(STDERR_FILENO))
        NotifyAtOnce(QDBusConnection::sessionBus(), QStringLiteral("TovikTodo"), text);
    return 1;
}

// The program's outcome, service text and all, on one line.
int Print(const TInstanceReply& reply) {
    if (!reply.Text.isEmpty()) Write(reply.Ok ? stdout : stderr, reply.Text);
    return reply.Ok ? 0 : 1;
}

// How the hand-over went; a start from a menu (not a command's) is told on
// the desktop too.
int Report(const TInstanceAnswer& answer, bool adding) {
    switch (answer.Kind) {
        case EKind::Answered:
            return Print(answer.Reply);
        case EKind::NotAnswering:
            return Fail(adding ? QCoreApplication::translate("HandOver",
                                                             "TovikTodo is running but does not answer, so the "
                                                             "item was not added. Try again once it answers.")
                               : QCoreApplication::translate("HandOver", "TovikTodo is running but does not answer."),
                        !adding);
        case EKind::StoppedAnswering:
            return Fail(QCoreApplication::translate("HandOver",
                                                    "TovikTodo took the item, then stopped answering before it "
                                                    "said how it went. Look at your list before you add it again."),
                        false);
        case EKind::NoSocket:
            return Fail(answer.Problem, !adding);
        case EKind::NoProgram:
            break;
    }
    return Fail(QCoreApplication::translate("HandOver", "TovikTodo could not be started."), !adding);
}

int AddThroughProgram(const TCommandLine& line) {
    const TInstanceCommand command{TInstanceCommand::Add, line.Title, line.Due, StartActivationToken()};
    TInstanceAnswer answer = SendToInstance(command);
    if (answer.Kind == EKind::NoProgram) answer = SendOnceStarted(command);
    return Report(answer, true);
}

}  // namespace

TInstanceCommand ShowCommandFor(const TCommandLine& line) {
    return {line.QuickAdd ? TInstanceCommand::QuickAdd : TInstanceCommand::Show, {}, {}, StartActivationToken()};
}

std::optional<int> HandOver(int argc, char** argv, const TCommandLine& line, TLanguage& language) {
    if (line.Add) HideArguments(argc, argv);
    QCoreApplication core(argc, argv);
    language.Install();
    if (line.Add) return AddThroughProgram(line);
    if (line.Hidden && !line.QuickAdd) {
        // A start at login while the program runs already changes nothing.
        if (InstanceRuns()) return 0;
        const TInstancePlaces places = InstancePlaces();
        if (places.Socket.isEmpty()) return Fail(places.Problem, true);
        return std::nullopt;
    }
    const TInstanceAnswer answer = SendToInstance(ShowCommandFor(line));
    if (answer.Kind == EKind::NoProgram) return std::nullopt;
    return Report(answer, false);
}

}  // namespace tovik
