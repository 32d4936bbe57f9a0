// What the program was asked to do on its command line.
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tovik {

class TLanguage;

struct TCommandLine {
    bool Hidden = false;    // start in the tray without showing the list window
    bool QuickAdd = false;  // open the small add window
    bool Add = false;       // add `Title` (due `Due`) through the running program
    QString Title;
    QString Due;
};

// Reads what `--add -` or `--due -` stand for: at most `maxBytes` and one
// more, to tell text that is too long; nothing when it could not be read.
using TInputReader = std::function<std::optional<QByteArray>(qsizetype maxBytes)>;
std::optional<QByteArray> ReadStandardInput(qsizetype maxBytes);

// Reads `arguments` (the program's name first) into `line`; "-" as the
// item's text or due phrase reads it through `readInput`. For --help,
// --version and mistakes it writes what it has to say to the standard
// output or error and gives the status to end with; otherwise nothing.
// Its words are in `language`'s (English without one).
std::optional<int> ParseCommandLine(const QStringList& arguments, TCommandLine& line,
                                    const TInputReader& readInput = ReadStandardInput,
                                    const TLanguage* language = nullptr);

// The program's arguments as text, before any application object exists.
QStringList ArgumentsOf(int argc, char** argv);

// Blanks every argument after the program's name where the process list
// shows them (/proc/PID/cmdline is readable by every user), so an item's
// text does not show there while its command waits.
void HideArguments(int argc, char** argv);

}  // namespace tovik
