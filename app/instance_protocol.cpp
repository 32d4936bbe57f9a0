/*
 * Turns commands and replies into single JSON lines and back, for both ends of the instance
 * socket. A start sends what EncodeCommand gives and reads the answers with DecodeProgramLine; the
 * program reads with DecodeCommand and answers with the three line makers. Nothing is kept between
 * calls, and input that makes no sense comes back as an empty optional or as Other, so callers
 * have to check the result.
 */
#include "instance_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "activation_token.h"

namespace tovik::instance {

namespace {

const QString kCommand = QStringLiteral("command");
const QString kAnswerBy = QStringLiteral("answer_by");
const QString kActivationToken = QStringLiteral("activation_token");

// Compact JSON escapes line breaks inside strings, so the newline added here is the only one and a
// reader can split on it.
QByteArray Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TInstanceCommand::Kind> KindNamed(const QString& name) {
    if (name == QLatin1String("show")) return TInstanceCommand::Show;
    if (name == QLatin1String("quick-add")) return TInstanceCommand::QuickAdd;
    if (name == QLatin1String("add")) return TInstanceCommand::Add;
    return std::nullopt;
}

}  // namespace

qint64 MonotonicMs() {
    // steady_clock is CLOCK_MONOTONIC here: one clock for every process since boot.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray EncodeCommand(const TInstanceCommand& command, qint64 answerBy) {
    // Indexed by the enum's value, so the order must stay Show, Add, QuickAdd: QuickAdd is 2 and
    // gives "quick-add". KindNamed must know the same words.
    static const char* const names[] = {"show", "add", "quick-add"};
    QJsonObject object{{kCommand, QLatin1String(names[command.Command])}, {kAnswerBy, answerBy}};
    if (command.Command == TInstanceCommand::Add) {
        object.insert(QStringLiteral("title"), command.Title);
        object.insert(QStringLiteral("due"), command.Due);
    }
    if (!command.ActivationToken.isEmpty()) object.insert(kActivationToken, command.ActivationToken);
    return Line(object);
}

// Measures the real line, so keys, escapes, UTF-8 bytes and the newline count too: a title of
// 16384 letters does not fit.
bool CommandFits(const TInstanceCommand& command) {
    return EncodeCommand(command, MonotonicMs()).size() <= kMaxLineBytes;
}

std::optional<TReceivedCommand> DecodeCommand(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<TInstanceCommand::Kind> kind = KindNamed(object.value(kCommand).toString());
    const QJsonValue answerBy = object.value(kAnswerBy);
    // A missing or non-text command reads as an empty name, which KindNamed refuses. The deadline
    // is only handed on here; comparing it with the clock is left to the caller.
    if (!kind || !answerBy.isDouble()) return std::nullopt;
    TReceivedCommand received;
    received.Command.Command = *kind;
    received.AnswerBy = answerBy.toInteger();
    // A token that is not one brings nothing forward; the command still runs.
    const QString token = object.value(kActivationToken).toString();
    if (IsActivationToken(token)) received.Command.ActivationToken = token;
    if (*kind == TInstanceCommand::Add) {
        received.Command.Title = object.value(QStringLiteral("title")).toString();
        received.Command.Due = object.value(QStringLiteral("due")).toString();
        // A title of blanks alone refuses the whole command; any other title is passed on
        // untrimmed.
        if (received.Command.Title.trimmed().isEmpty()) return std::nullopt;
    }
    return received;
}

QByteArray ReceivedLine() {
    return Line({{QStringLiteral("received"), true}});
}

QByteArray WorkingLine() {
    return Line({{QStringLiteral("working"), true}});
}

QByteArray OutcomeLine(const TInstanceReply& reply) {
    return Line({{QStringLiteral("ok"), reply.Ok}, {QStringLiteral("text"), reply.Text}});
}

// A line that is not a JSON object reads as an empty one, fails the three tests and ends as Other.
TProgramLine DecodeProgramLine(const QByteArray& line) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (object.value(QStringLiteral("received")).toBool()) return {TProgramLine::EKind::Received, {}};
    if (object.value(QStringLiteral("working")).toBool()) return {TProgramLine::EKind::Working, {}};
    const QJsonValue ok = object.value(QStringLiteral("ok"));
    if (!ok.isBool()) return {};
    return {TProgramLine::EKind::Outcome, {ok.toBool(), object.value(QStringLiteral("text")).toString()}};
}

}  // namespace tovik::instance
