// What the program was asked to do on its command line.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace tovik {

struct TCommandLine {
    bool Hidden = false;    // start in the tray without showing the list window
    bool QuickAdd = false;  // open the small add window
    bool Add = false;       // add `Title` (due `Due`) through the running program
    QString Title;
    QString Due;
};

// Reads `arguments` (the program's name first) into `line`. For --help,
// --version and mistakes it writes what it has to say to the standard
// output or error and gives the status to end with; otherwise nothing.
std::optional<int> ParseCommandLine(const QStringList& arguments, TCommandLine& line);

// The program's arguments as text, before any application object exists.
QStringList ArgumentsOf(int argc, char** argv);

}  // namespace tovik
