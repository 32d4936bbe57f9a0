/*
 * Writes, finds and removes the entry that starts the program at login, with a different form on
 * each platform. The entry itself is the only state: StartsAtLogin looks for it and
 * SetStartAtLogin changes it, both finding it through AutostartEntryPath. On Linux and macOS the
 * entry's text is built first, with the program's path escaped for its format, and then written in
 * one piece; on Windows it is a value in the registry.
 */
#include "autostart.h"

#include <exception>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "clean_text.h"
#include "failure_words.h"
#include "private_file.h"
#include "tovik_paths.h"

namespace tovik {

namespace {

const QString kHiddenArgument = QStringLiteral("--hidden");

#if defined(Q_OS_WIN)
QSettings RunKey() {
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                     QSettings::NativeFormat);
}
#else
// One argument of an Exec line: quoted, with the characters that are special
// inside quotes escaped, then escaped again as a desktop entry's string, and
// "%" doubled so it is no field code.
QString ExecArgument(const QString& argument) {
    QString quoted;
    for (QChar c : argument) {
        // First pass, for the quotes: a$b becomes a\$b.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Second pass, for the entry's string type. It must follow the first so that the backslashes
    // added there are doubled too: a\$b becomes a\\$b, and one backslash in the path ends up as
    // four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

#if defined(Q_OS_MACOS)
QString LaunchAgent(const QString& program) {
    // The path is escaped for XML, as a plain & or < in it would make the plist unreadable. Both
    // values go into one arg call, which does not look for place markers in the text it has just
    // put in.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"><dict>\n"
               "<key>Label</key><string>com.toviktodo.tovik</string>\n"
               "<key>ProgramArguments</key><array><string>%1</string><string>%2</string></array>\n"
               "<key>RunAtLoad</key><true/>\n"
               "</dict></plist>\n")
        .arg(program.toHtmlEscaped(), kHiddenArgument);
}
#endif

// Whole or not at all: on a full disk QSaveFile was seen to put an empty
// entry in place and say it had written it.
bool WriteFile(const QString& path, const QByteArray& content, QString& error) {
    // The folder may not exist yet, for instance when no program has set an autostart entry for
    // this user.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        WriteAtomically(QFile::encodeName(path).toStdString(), content.toStdString(), "Could not write");
        return true;
    } catch (const std::exception& failure) {
        // The exception's text is in the local 8-bit encoding; it is turned into words for the
        // user here, so no exception leaves SetStartAtLogin by this way.
        error = TranslatedFailure(QString::fromLocal8Bit(failure.what()));
        return false;
    }
}
#endif

}  // namespace

QString AutostartDesktopEntry(const QString& program) {
#if defined(Q_OS_WIN)
    return QString();
#else
    // One arg call for both values: a path with %2 in it is escaped to %%2, and a second, chained
    // arg would put --hidden into it.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=TovikTodo\n"
               "Comment=Your open items, with reminders\n"
               "Exec=%1 %2\n"
               "Icon=tovik\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(ExecArgument(program), kHiddenArgument);
#endif
}

QString AutostartEntryPath() {
#if defined(Q_OS_WIN)
    // The name of a value under the Run key, not a path; RunKey supplies the key around it.
    return QStringLiteral("TovikTodo");
#elif defined(Q_OS_MACOS)
    return QDir::homePath() + QStringLiteral("/Library/LaunchAgents/com.toviktodo.tovik.plist");
#else
    return QString::fromStdString(AutostartFolder()) + QStringLiteral("/tovik.desktop");
#endif
}

bool StartsAtLogin() {
#if defined(Q_OS_WIN)
    return RunKey().contains(AutostartEntryPath());
#else
    return QFileInfo::exists(AutostartEntryPath());
#endif
}

bool SetStartAtLogin(bool on, const QString& program, QString& error) {
    // Checked only when switching on, so an existing entry can be removed whatever the program's
    // path holds.
    if (on && !IsOneLine(program)) {
        // A line break would start a line of its own in the entry, a second
        // Exec= among them; escape sequences would reach whoever reads it.
        error = QCoreApplication::translate("Autostart",
                                            "Start at login was not set: the program's path holds control "
                                            "characters (%1).")
                    .arg(NoticeLine(program));
        return false;
    }
#if defined(Q_OS_WIN)
    QSettings key = RunKey();
    if (on)
        key.setValue(AutostartEntryPath(),
                     QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(program), kHiddenArgument));
    else
        key.remove(AutostartEntryPath());
    // QSettings may hold changes back; sync writes them now, so the status below covers this
    // change.
    key.sync();
    if (key.status() == QSettings::NoError) return true;
    error = QCoreApplication::translate("Autostart", "Could not change the start at login.");
    return false;
#else
    const QString path = AutostartEntryPath();
    if (!on) {
        // An entry that is already gone counts as removed, so switching off twice succeeds both
        // times.
        if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
        error = QCoreApplication::translate("Autostart", "Could not remove %1.").arg(path);
        return false;
    }
#if defined(Q_OS_MACOS)
    return WriteFile(path, LaunchAgent(program).toUtf8(), error);
#else
    return WriteFile(path, AutostartDesktopEntry(program).toUtf8(), error);
#endif
#endif
}

}  // namespace tovik
