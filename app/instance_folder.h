// Where the instance socket lives: in a folder only this user can reach,
// found by every start of the user on the same home folder whatever its
// environment. The socket goes in a private folder under the user's runtime
// folder when $XDG_RUNTIME_DIR names a private one (it is on this machine and
// goes at logout), else in the user's own cache folder; the cache folder
// then always holds the socket or a link to it, so a start without the
// runtime folder (ssh, cron, su) finds the same program.
#pragma once

#include <QString>
#include <QStringList>

namespace tovik {

struct TInstancePlaces {
    QString Socket;       // where a program listens; empty when no folder is private
    QString Link;         // the cache folder's link to Socket; empty when Socket is there itself
    QStringList Lookups;  // where a start looks for a running program, in order
    QString TurnLock;     // the lock file two starts take turns on
    QString Problem;      // why there is no socket, in words for the person
};

// Makes the private folders when they are missing, and checks them.
TInstancePlaces InstancePlaces();

// A real folder (not a link) of this user's that no one else can read,
// write or enter.
bool IsPrivateFolder(const QString& path);

}  // namespace tovik
