#include "instance_client.h"

#include <QCoreApplication>
#include <QFile>

#include "instance_folder.h"
#include "unix_socket.h"

namespace tovik {

namespace {

using Clock = std::chrono::steady_clock;
using EKind = TInstanceAnswer::EKind;
using instance::TProgramLine;
using unix_socket::ERead;

// A connection to a program of this user's at the first of `lookups` where
// one listens; Busy when it took no connection in time.
unix_socket::EConnect Reach(const QStringList& lookups, std::chrono::milliseconds wait, unix_socket::TFd& fd) {
    for (const QString& path : lookups) {
        const unix_socket::EConnect reached = unix_socket::Connect(QFile::encodeName(path), wait, fd);
        if (reached == unix_socket::EConnect::Busy) return reached;
        if (reached == unix_socket::EConnect::Connected && unix_socket::PeerIsThisUser(fd.Get())) return reached;
    }
    return unix_socket::EConnect::Absent;
}

TInstanceAnswer Answered(const TInstanceReply& reply) {
    return {EKind::Answered, reply, {}};
}

// After "received": the outcome, with the program saying at least every
// kLongestSilence that it still works on it.
TInstanceAnswer AwaitOutcome(int fd, QByteArray& buffer) {
    for (;;) {
        QByteArray line;
        const ERead read = unix_socket::ReadLine(fd, buffer, instance::kMaxOutcomeBytes,
                                                 Clock::now() + instance::kLongestSilence, line);
        if (read == ERead::TimedOut) return {EKind::StoppedAnswering, {}, {}};
        if (read == ERead::Ended)
            return Answered({false, QCoreApplication::translate("Instance", "TovikTodo ended before it answered.")});
        const TProgramLine said = instance::DecodeProgramLine(line);
        if (said.Kind == TProgramLine::EKind::Outcome) return Answered(said.Reply);
    }
}

}  // namespace

TInstanceAnswer SendToInstance(const TInstanceCommand& command, std::chrono::milliseconds connectWait) {
    const TInstancePlaces places = InstancePlaces();
    unix_socket::TFd fd;
    const unix_socket::EConnect reached = Reach(places.Lookups, connectWait, fd);
    if (reached == unix_socket::EConnect::Busy) return {EKind::NotAnswering, {}, {}};
    if (reached == unix_socket::EConnect::Absent) {
        if (places.Socket.isEmpty()) return {EKind::NoSocket, {}, places.Problem};
        return {EKind::NoProgram, {}, {}};
    }
    // The program takes the command only until `answerBy`; this start waits
    // a margin longer, so an acceptance in time always reaches it.
    const qint64 answerBy = instance::MonotonicMs() + std::chrono::milliseconds(instance::kFirstAnswerWait).count();
    const Clock::time_point giveUp = Clock::now() + instance::kFirstAnswerWait + instance::kAnswerMargin;
    QByteArray buffer;
    QByteArray line;
    if (!unix_socket::SendAll(fd.Get(), instance::EncodeCommand(command, answerBy), giveUp) ||
        unix_socket::ReadLine(fd.Get(), buffer, instance::kMaxOutcomeBytes, giveUp, line) != ERead::Line)
        return {EKind::NotAnswering, {}, {}};
    const TProgramLine first = instance::DecodeProgramLine(line);
    if (first.Kind == TProgramLine::EKind::Outcome) return Answered(first.Reply);
    if (first.Kind != TProgramLine::EKind::Received) return {EKind::NotAnswering, {}, {}};
    return AwaitOutcome(fd.Get(), buffer);
}

bool InstanceRuns(std::chrono::milliseconds wait) {
    return AnyListens(InstancePlaces().Lookups, wait);
}

bool AnyListens(const QStringList& paths, std::chrono::milliseconds wait) {
    unix_socket::TFd fd;
    return Reach(paths, wait, fd) != unix_socket::EConnect::Absent;
}

}  // namespace tovik
