#include "hand_over.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QProcess>

#include "single_instance.h"

namespace tovik {

namespace {

using namespace std::chrono_literals;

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
std::optional<TInstanceReply> SendOnceStarted(const TInstanceCommand& command, qint64 pid) {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (std::chrono::steady_clock::now() < deadline && ::kill(static_cast<pid_t>(pid), 0) == 0) {
        if (auto reply = SendToInstance(command, 200ms)) return reply;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

int Print(const TInstanceReply& reply) {
    std::FILE* stream = reply.Ok ? stdout : stderr;
    std::fputs((reply.Text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return reply.Ok ? 0 : 1;
}

int AddThroughProgram(const TCommandLine& line) {
    const TInstanceCommand command{TInstanceCommand::Add, line.Title, line.Due};
    std::optional<TInstanceReply> reply = SendToInstance(command);
    if (!reply) {
        const qint64 pid = StartHidden();
        if (pid > 0) reply = SendOnceStarted(command, pid);
    }
    return Print(reply.value_or(TInstanceReply{false, QStringLiteral("TovikTodo could not be started.")}));
}

}  // namespace

std::optional<int> HandOver(int argc, char** argv, const TCommandLine& line) {
    QCoreApplication core(argc, argv);
    if (line.Add) return AddThroughProgram(line);
    // A start at login while the program runs already changes nothing.
    if (line.Hidden && !line.QuickAdd) return InstanceRuns() ? std::optional<int>(0) : std::nullopt;
    const TInstanceCommand command{line.QuickAdd ? TInstanceCommand::QuickAdd : TInstanceCommand::Show, {}, {}};
    if (SendToInstance(command)) return 0;
    return std::nullopt;
}

}  // namespace tovik
