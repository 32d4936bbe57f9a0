// The running program's listening end as a child process, for the tests of
// the instance socket: it listens where the program does and prints
// "listening PATH" (or "another-runs", "unavailable"), then "ran COMMAND
// TITLE" for each command it runs, the title percent-encoded. An add is
// answered with what a service might say: `Added "TEXT"`, where TEXT is the
// title percent-decoded and, for a title ending in "*N", its text before
// the "*" repeated N times; for a title that starts with "fail:", a failure
// whose message is the TEXT of the rest.
// With --max-files N it runs under that limit of open files.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QRegularExpression>

#include "single_instance.h"

using namespace tovik;

namespace {

void Say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QString ServiceText(const QString& title) {
    QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(title.toUtf8()));
    static const QRegularExpression repeated(QStringLiteral("^(.*)\\*(\\d+)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = repeated.match(text);
    if (match.hasMatch()) text = match.captured(1).repeated(match.captured(2).toInt());
    return text;
}

TInstanceReply Answer(const TInstanceCommand& command) {
    if (command.Command != TInstanceCommand::Add) return {true, QString()};
    const QString failure = QStringLiteral("fail:");
    if (command.Title.startsWith(failure)) return {false, ServiceText(command.Title.mid(failure.size()))};
    return {true, QStringLiteral("Added \"%1\"").arg(ServiceText(command.Title))};
}

const char* NameOf(TInstanceCommand::Kind kind) {
    switch (kind) {
        case TInstanceCommand::Show:
            return "show";
        case TInstanceCommand::Add:
            return "add";
        case TInstanceCommand::QuickAdd:
            return "quick-add";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--max-files") == 0) {
        const rlimit limit{std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[2], nullptr, 10)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    QCoreApplication app(argc, argv);
    TInstanceServer server([](const TInstanceCommand& command, TInstanceServer::TAnswer answer) {
        Say(QByteArray("ran ") + NameOf(command.Command) + ' ' + command.Title.toUtf8().toPercentEncoding());
        answer(Answer(command));
    });
    switch (server.Listen()) {
        case TInstanceServer::TOutcome::Listening:
            Say("listening " + server.Path().toUtf8());
            return QCoreApplication::exec();
        case TInstanceServer::TOutcome::AnotherRuns:
            Say("another-runs");
            return 0;
        case TInstanceServer::TOutcome::Unavailable:
            Say("unavailable");
            return 1;
    }
    return 1;
}
