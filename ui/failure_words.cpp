/*
 * Turns a finished English message back into the template it was made from, so that the template
 * can be translated and filled again. TranslatedFailure tries the templates in order; PatternOf
 * makes each a pattern whose groups catch the filled-in parts. A new library message needs its
 * exact English text in the table, or it shows untranslated.
 */
#include "failure_words.h"

#include <array>

#include <QCoreApplication>
#include <QRegularExpression>

namespace tovik {

namespace {

// The English texts of the libraries below the windows, %1 and %2 standing
// for what they put in (an address, a path, a number, a system's reason).
constexpr std::array kLibraryTexts = {
    QT_TRANSLATE_NOOP("Failure", "The server sent something unexpected."),
    QT_TRANSLATE_NOOP("Failure", "The connection to Tovik is not secure: its certificate is for another name."),
    QT_TRANSLATE_NOOP("Failure", "The connection to Tovik is not secure: its certificate is out of date."),
    QT_TRANSLATE_NOOP("Failure",
                      "The connection to Tovik is not secure: its certificate is not from an authority this "
                      "computer trusts."),
    QT_TRANSLATE_NOOP("Failure", "The connection to Tovik is not secure: its certificate is not valid."),
    QT_TRANSLATE_NOOP("Failure", "Could not reach the proxy %1. Check the proxy settings."),
    QT_TRANSLATE_NOOP("Failure", "TovikTodo has no password that the proxy %1 accepts."),
    QT_TRANSLATE_NOOP("Failure", "Tovik could not be reached through the proxy %1 (it answered %2)."),
    QT_TRANSLATE_NOOP("Failure", "That address could not be understood."),
    QT_TRANSLATE_NOOP("Failure", "Could not start the request."),
    QT_TRANSLATE_NOOP("Failure", "Could not reach Tovik. Check your connection."),
    QT_TRANSLATE_NOOP("Failure", "Tovik did not answer."),
    QT_TRANSLATE_NOOP("Failure", "Could not reach Tovik (error %1)."),
    QT_TRANSLATE_NOOP("Failure", "The call was abandoned."),
    QT_TRANSLATE_NOOP("Failure", "The call failed."),
    QT_TRANSLATE_NOOP("Failure", "That did not work."),
    QT_TRANSLATE_NOOP("Failure", "The server returned %1."),
    QT_TRANSLATE_NOOP("Failure", "Could not read the accounts file %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "The accounts file %1 is not a regular file."),
    QT_TRANSLATE_NOOP("Failure", "Could not save the accounts in %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "Could not lock the accounts with %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "Could not lock the waiting changes with %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "Could not remove %1"),
    QT_TRANSLATE_NOOP("Failure", "Could not keep the list in %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "Could not write %1: %2"),
    QT_TRANSLATE_NOOP("Failure", "Could not make the folder %1: %2"),
};

// "Could not write %1: %2" reads "Could not write (.*): (.*)" in full.
QRegularExpression PatternOf(const char* english) {
    // Splitting keeps empty pieces. "Could not write %1: %2" gives "Could not write ", ": " and
    // "", and that last empty piece is what puts a group at the end when they are joined.
    const QRegularExpression placeholder(QStringLiteral("%[12]"));
    QStringList pieces;
    for (const QString& piece : QString::fromUtf8(english).split(placeholder))
        pieces << QRegularExpression::escape(piece);
    // Anchored, so a message that merely contains a template's words does not match. The option
    // lets a filled-in part span several lines.
    return QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral("(.*)"))),
                              QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

QString TranslatedFailure(const QString& english) {
    for (const char* text : kLibraryTexts) {
        const QRegularExpressionMatch match = PatternOf(text).match(english);
        if (!match.hasMatch()) continue;
        // The lookup key is the template with its placeholders, not the filled message. Without a
        // translation, translate returns the template itself, so the English comes out as before.
        const QString translated = QCoreApplication::translate("Failure", text);
        // Both values go in with one call: chained calls would also replace a "%2" that stood
        // inside the first value, such as a path.
        if (match.lastCapturedIndex() == 2) return translated.arg(match.captured(1), match.captured(2));
        return match.lastCapturedIndex() == 1 ? translated.arg(match.captured(1)) : translated;
    }
    return english;
}

}  // namespace tovik
