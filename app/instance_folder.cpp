/*
 * Works out where the socket, its link and the lock file go for this user's home folder, making
 * folders on the way. InstancePlaces asks for the runtime folder, then the cache folder; each
 * passes through PrivateFolder, with IsPrivateFolder as the final test, and then a length check. A
 * folder that fails comes back empty and adds its reason to one shared text, which reaches the
 * caller only when neither folder can hold the socket.
 */
#include "instance_folder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "tovik_list_cache.h"

namespace tovik {

namespace {

// One program per home folder: its accounts file is what it serves.
QString SocketName() {
    const QByteArray home = QDir::homePath().toUtf8();
    // 16 hex digits of the hash make the name 26 characters long however long the home path is,
    // which matters because a socket address has little room.
    const QByteArray key = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("TovikTodo-") + QString::fromLatin1(key);
}

bool FitsASocketAddress(const QString& path) {
    // Strictly less, to leave a byte for the closing zero: with the 108 bytes Linux has, a path of
    // 107 fits and one of 108 does not. The encoded bytes count, not the characters.
    return QFile::encodeName(path).size() < static_cast<qsizetype>(sizeof(sockaddr_un{}.sun_path));
}

// `folder`, made when missing and private when it is this user's (the
// program's own folder, made under a looser umask); empty with the reason
// in `problem` when it is not then a private folder of this user's.
QString PrivateFolder(const QString& folder, const QString& shownAs, QString& problem) {
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);  // fails harmlessly when it exists; checked either way
    struct stat info {};
    // lstat does not follow a link, so a link put in the folder's place fails S_ISDIR and the
    // folder it leads to keeps its mode.
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::chmod(path.constData(), 0700);
    if (IsPrivateFolder(folder)) return folder;
    problem +=
        QCoreApplication::translate("Instance", "\n  %1 is not a folder of yours that only you can enter").arg(shownAs);
    return QString();
}

QString RuntimeFolder(QString& problem) {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // An unset variable is an ordinary case, as under cron, so it adds no reason; the cache folder
    // then serves.
    if (runtime.isEmpty()) return QString();
    if (!runtime.startsWith(QLatin1Char('/')) || !IsPrivateFolder(runtime)) {
        problem += QCoreApplication::translate(
                       "Instance", "\n  XDG_RUNTIME_DIR (%1) is not a folder of yours that only you can enter")
                       .arg(runtime);
        return QString();
    }
    return PrivateFolder(runtime + QStringLiteral("/TovikTodo"), runtime + QStringLiteral("/TovikTodo"), problem);
}

QString CacheFolder(QString& problem) {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(TListCache::Folder()));
    // Drops the last part: /home/a/.cache/x gives /home/a/.cache. mkdir makes one level only, so
    // the parent has to be there before PrivateFolder makes the folder itself.
    const QString parent = folder.section(QLatin1Char('/'), 0, -2);
    ::mkdir(QFile::encodeName(parent).constData(), 0700);
    return PrivateFolder(folder, folder, problem);
}

}  // namespace

bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    // 077 covers all the group's and others' bits: mode 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

TInstancePlaces InstancePlaces() {
    TInstancePlaces places;
    QString problem;
    const QString name = QStringLiteral("/") + SocketName();
    QString runtime = RuntimeFolder(problem);
    QString cache = CacheFolder(problem);
    for (QString* folder : {&runtime, &cache}) {
        // The name with its slash takes 27 bytes, so on Linux a folder of 80 bytes still fits
        // (107) and one of 81 does not. A folder that is too long is cleared and from here on
        // counts as one that could not be had.
        if (!folder->isEmpty() && !FitsASocketAddress(*folder + name)) {
            problem +=
                QCoreApplication::translate("Instance", "\n  %1 is too long a path for a socket").arg(*folder + name);
            folder->clear();
        }
    }
    if (!runtime.isEmpty()) {
        places.Socket = runtime + name;
        places.Lookups << places.Socket;
    }
    // With both folders the socket is in the runtime folder, the cache folder has the link, and
    // lookups try them in that order. With the cache folder alone the socket is there, Link stays
    // empty and there is one lookup.
    if (!cache.isEmpty()) {
        (places.Socket.isEmpty() ? places.Socket : places.Link) = cache + name;
        places.Lookups << cache + name;
        // The lock goes in the cache folder even when the socket does not: starts with and without
        // XDG_RUNTIME_DIR must take turns on the same file.
        places.TurnLock = cache + QStringLiteral("/instance.lock");
    } else if (!places.Socket.isEmpty()) {
        places.TurnLock = places.Socket + QStringLiteral(".lock");
    }
    if (places.Socket.isEmpty())
        places.Problem =
            QCoreApplication::translate("Instance",
                                        "TovikTodo has no private folder for the socket its running copy listens on:") +
            problem;
    return places;
}

}  // namespace tovik
