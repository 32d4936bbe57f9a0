/*
 * Reads the arguments into a TCommandLine, or settles the start on the spot with a status to end
 * with. ParseCommandLine deals with help, version and mistakes first, then sets the flags, and
 * hands an add to ReadItem, which fetches the texts, from the standard input if asked, and checks
 * that they fit the message to the running program. An empty result means "go on"; 0 means all was
 * said, and 2 comes from Refuse for a mistake.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "activation_token.h"
#include "clean_text.h"
#include "instance_protocol.h"
#include "language.h"
#include "text_utils.h"

namespace tovik {

namespace {

const QString kFromInput = QStringLiteral("-");
const char* const kContext = "CommandLine";

void Write(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Flushed at once, so the text is out even if the program ends soon after.
    std::fflush(stream);
}

// Each text of the command line's, translated once the language is known.
class TWords {
public:
    explicit TWords(const TLanguage* language) : Language_(language) {}
    QString operator()(const char* source) const {
        // The sources are marked with QT_TRANSLATE_NOOP, which leaves them unchanged but lets the
        // translation tools find them; the look-up happens here.
        return Language_ ? Language_->Text(kContext, source) : QString::fromUtf8(source);
    }

private:
    const TLanguage* Language_;
};

int Refuse(const TWords& words, const QString& message) {
    // The message may quote an argument, so OneLine takes control characters out before it reaches
    // the terminal.
    Write(stderr, words(QT_TRANSLATE_NOOP("CommandLine", "tovik: %1\nTry 'tovik --help'.\n")).arg(OneLine(message)));
    return 2;
}

// An item's text or due phrase is one line, without spaces or controls at its ends.
QString ItemText(QString text) {
    // Replaced as a pair first, so a Windows line end gives one space, not two: "a\r\nb" becomes
    // "a b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
    return TrimControls(text);
}

// The value of `option`, read through `readInput` when it is "-".
std::optional<QString> ValueOf(const QCommandLineParser& parser, const QCommandLineOption& option,
                               const TInputReader& readInput, const TWords& words, QString& problem) {
    const QString value = parser.value(option);
    // An option that was not given has an empty value, so a missing --due comes out as an empty
    // due phrase.
    if (value != kFromInput) return ItemText(value);
    const std::optional<QByteArray> input = readInput(instance::kMaxLineBytes);
    if (!input) {
        problem = words(QT_TRANSLATE_NOOP("CommandLine", "could not read the standard input."));
        return std::nullopt;
    }
    // The reader may return more than the limit; that surplus is how a text that is too long is
    // told from one that just fits.
    if (input->size() > instance::kMaxLineBytes) {
        problem = words(QT_TRANSLATE_NOOP("CommandLine", "the standard input holds more than %1 bytes."))
                      .arg(instance::kMaxLineBytes);
        return std::nullopt;
    }
    return ItemText(QString::fromUtf8(*input));
}

std::optional<int> ReadItem(const QCommandLineParser& parser, const QCommandLineOption& add,
                            const QCommandLineOption& due, const TInputReader& readInput, const TWords& words,
                            TCommandLine& line) {
    // The input can be read only once: the first option would use it up and leave the second with
    // nothing.
    if (parser.value(add) == kFromInput && parser.value(due) == kFromInput)
        return Refuse(
            words, words(QT_TRANSLATE_NOOP("CommandLine", "--add - and --due - cannot both read the standard input.")));
    QString problem;
    const std::optional<QString> title = ValueOf(parser, add, readInput, words, problem);
    // Skipped when the title failed, so that the problem reported is the title's.
    const std::optional<QString> when = title ? ValueOf(parser, due, readInput, words, problem) : std::nullopt;
    if (!title || !when) return Refuse(words, problem);
    line.Title = *title;
    line.Due = *when;
    // Tested after trimming, so a title of spaces or line breaks alone is refused as well.
    if (line.Title.isEmpty())
        return Refuse(words, words(QT_TRANSLATE_NOOP("CommandLine", "--add needs the item's text.")));
    // The size check counts the whole command, with the due phrase and the activation token, as
    // they share one line. Each text may pass the input limit and the command still be too long.
    if (!instance::CommandFits({TInstanceCommand::Add, line.Title, line.Due, StartActivationToken()}))
        return Refuse(words, words(QT_TRANSLATE_NOOP("CommandLine",
                                                     "the item's text is too long to hand to TovikTodo (at most "
                                                     "about %1 KB)."))
                                 .arg(instance::kMaxLineBytes / 1024));
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> ReadStandardInput(qsizetype maxBytes) {
    QByteArray input;
    char chunk[4096];
    // Stops once more than maxBytes is held, so endless input cannot fill the memory. With a limit
    // of 5000, a first full chunk gives 4096 bytes and a second at most 8192, where the loop ends.
    while (input.size() <= maxBytes) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, stdin);
        input.append(chunk, static_cast<qsizetype>(n));
        // fread returns less than asked only at the end of input or on an error; ferror below
        // tells the two apart. Input of exactly 4096 bytes takes a second read, which returns 0.
        if (n < sizeof chunk) break;
    }
    if (std::ferror(stdin)) return std::nullopt;
    return input;
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    // fromLocal8Bit copies the text, so the list stays whole when HideArguments blanks argv; it
    // has to be made before that.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void HideArguments(int argc, char** argv) {
    // Starts at 1 to keep the program's name. The zeros overwrite the arguments in place, so
    // anything that reads argv afterwards finds empty strings.
    for (int i = 1; i < argc; ++i) std::memset(argv[i], 0, std::strlen(argv[i]));
}

std::optional<int> ParseCommandLine(const QStringList& arguments, TCommandLine& line, const TInputReader& readInput,
                                    const TLanguage* language) {
    const TWords words(language);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        words(QT_TRANSLATE_NOOP("CommandLine", "TovikTodo: your open items, with reminders.")));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption add({QStringLiteral("a"), QStringLiteral("add")},
                                 words(QT_TRANSLATE_NOOP("CommandLine",
                                                         "Add an item through the running program and print it. "
                                                         "With \"-\" its text is read from the standard input, "
                                                         "where other users cannot see it.")),
                                 //: The value of --add, as the help names it
                                 words(QT_TRANSLATE_NOOP("CommandLine", "title")));
    const QCommandLineOption due({QStringLiteral("d"), QStringLiteral("due")},
                                 words(QT_TRANSLATE_NOOP("CommandLine",
                                                         "When the added item is due, in words (\"tomorrow 9am\"); "
                                                         "\"-\" reads it from the standard input.")),
                                 //: The value of --due, as the help names it
                                 words(QT_TRANSLATE_NOOP("CommandLine", "when")));
    const QCommandLineOption quickAdd(QStringLiteral("quick-add"),
                                      words(QT_TRANSLATE_NOOP("CommandLine", "Open the small add window.")));
    const QCommandLineOption hidden(
        QStringLiteral("hidden"),
        words(QT_TRANSLATE_NOOP("CommandLine", "Start in the tray without showing the list window.")));
    parser.addOptions({add, due, quickAdd, hidden});

    // parse only reports, where process would print and end the program itself. An unknown option
    // is refused even next to --help.
    if (!parser.parse(arguments)) return Refuse(words, parser.errorText());
    // Help comes before version and before the checks below, so --help with a stray argument still
    // prints the help and gives 0.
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
        return Refuse(words, words(QT_TRANSLATE_NOOP("CommandLine", "unexpected argument '%1'."))
                                 .arg(parser.positionalArguments().first()));

    line.Hidden = parser.isSet(hidden);
    line.QuickAdd = parser.isSet(quickAdd);
    line.Add = parser.isSet(add);
    // Checked by whether --due was given, not by its value, so an empty due phrase without --add
    // is refused too.
    if (parser.isSet(due) && !line.Add)
        return Refuse(words, words(QT_TRANSLATE_NOOP("CommandLine", "--due goes with --add.")));
    if (line.Add && line.QuickAdd)
        return Refuse(words, words(QT_TRANSLATE_NOOP("CommandLine", "--add and --quick-add do not go together.")));
    // The standard input is read only from here on, after the options have proved to go together,
    // so a mistake in them is reported without waiting for input.
    if (line.Add) return ReadItem(parser, add, due, readInput, words, line);
    return std::nullopt;
}

}  // namespace tovik
