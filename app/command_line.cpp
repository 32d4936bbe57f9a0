#include "command_line.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "text_utils.h"

namespace tovik {

namespace {

void Write(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int Refuse(const QString& message) {
    Write(stderr, QStringLiteral("tovik: %1\nTry 'tovik --help'.\n").arg(message));
    return 2;
}

}  // namespace

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> ParseCommandLine(const QStringList& arguments, TCommandLine& line) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("TovikTodo: your open items, with reminders."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption add({QStringLiteral("a"), QStringLiteral("add")},
                                 QStringLiteral("Add an item through the running program and print it."),
                                 QStringLiteral("title"));
    const QCommandLineOption due({QStringLiteral("d"), QStringLiteral("due")},
                                 QStringLiteral("When the added item is due, in words (\"tomorrow 9am\")."),
                                 QStringLiteral("when"));
    const QCommandLineOption quickAdd(QStringLiteral("quick-add"), QStringLiteral("Open the small add window."));
    const QCommandLineOption hidden(QStringLiteral("hidden"),
                                    QStringLiteral("Start in the tray without showing the list window."));
    parser.addOptions({add, due, quickAdd, hidden});

    if (!parser.parse(arguments)) return Refuse(parser.errorText());
    if (parser.isSet(help)) {
        // Read before the application object exists, the help has no program name of its own.
        Write(stdout, parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("tovik")));
        return 0;
    }
    if (parser.isSet(version)) {
        Write(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                          QLatin1Char('\n'));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    line.Hidden = parser.isSet(hidden);
    line.QuickAdd = parser.isSet(quickAdd);
    line.Add = parser.isSet(add);
    line.Title = TrimControls(parser.value(add));
    line.Due = TrimControls(parser.value(due));
    if (line.Add && line.Title.isEmpty()) return Refuse(QStringLiteral("--add needs the item's text."));
    if (parser.isSet(due) && !line.Add) return Refuse(QStringLiteral("--due goes with --add."));
    if (line.Add && line.QuickAdd) return Refuse(QStringLiteral("--add and --quick-add do not go together."));
    return std::nullopt;
}

}  // namespace tovik
