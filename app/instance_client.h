// A later start's side of the instance socket: it finds the running program
// and hands it one command, each step within its deadline, so a program
// that is stopped, hung or flooded never holds a start up.
#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "instance_protocol.h"

namespace tovik {

struct TInstanceAnswer {
    enum class EKind {
        Answered,          // Reply holds the program's outcome
        NoProgram,         // nothing listens: this start may become the program
        NotAnswering,      // a program is there but did not take the command in time; it will not run it
        StoppedAnswering,  // the program took the command, then fell silent: it may still run it
        NoSocket,          // no private folder for the socket: Problem says why
    };
    EKind Kind = EKind::NoProgram;
    TInstanceReply Reply;
    QString Problem;
};

TInstanceAnswer SendToInstance(const TInstanceCommand& command,
                               std::chrono::milliseconds connectWait = instance::kConnectWait);

// True when a program of this user's listens (whether or not it answers).
bool InstanceRuns(std::chrono::milliseconds wait = std::chrono::milliseconds(500));
// The same, at any of `paths`.
bool AnyListens(const QStringList& paths, std::chrono::milliseconds wait);

}  // namespace tovik
