/*
 * Turns the outcome of reading or writing the remembered accounts into translated text, chosen by
 * the outcome's kind. An empty string stands for success throughout. UnrememberedNotice wraps the
 * short reason from AccountsWriteProblem in a full sentence.
 */
#include "account_notices.h"

#include <filesystem>

#include <QCoreApplication>

#include "failure_words.h"

namespace tovik {

namespace {

// The translation tools cannot see a literal through this function, so callers mark theirs with
// QT_TRANSLATE_NOOP. The context there must match the one here, or the lookup falls back to
// English.
std::string Text(const char* english) {
    return QCoreApplication::translate("AccountNotices", english).toStdString();
}

}  // namespace

std::string AccountsReadNotice(const TAccountsRead& read) {
    using EKind = TAccountsRead::EKind;
    switch (read.Kind) {
        case EKind::Opened:
            return {};
        case EKind::NoKey:
            return Text(QT_TRANSLATE_NOOP(
                "AccountNotices",
                "The remembered accounts could not be opened: the secret store did not give their key."));
        case EKind::NotMovedAside:
            return Text(QT_TRANSLATE_NOOP(
                "AccountNotices",
                "The remembered accounts could not be opened, and their file could not be moved aside."));
        case EKind::MovedAside:
            // Only the file name is shown, without its folders: a path of /a/b/kept.json is told
            // as kept.json.
            return QCoreApplication::translate(
                       "AccountNotices",
                       "The remembered accounts could not be opened (another key, or a damaged file); the file was "
                       "kept as %1. Sign in again.")
                .arg(QString::fromStdString(std::filesystem::path(read.AsidePath).filename().string()))
                .toStdString();
    }
    return {};
}

std::string AccountsWriteProblem(const TAccountsWrite& write) {
    using EKind = TAccountsWrite::EKind;
    switch (write.Kind) {
        case EKind::Written:
            return {};
        case EKind::FileLeftAlone:
            return Text(QT_TRANSLATE_NOOP(
                "AccountNotices", "the remembered accounts could not be opened, so their file was left as it was"));
        case EKind::NoKeyToSeal:
            return Text(QT_TRANSLATE_NOOP("AccountNotices", "the secret store did not give the key to seal them"));
        case EKind::Failed:
            // The one case worded from the failure itself, by way of Reason.
            return TranslatedFailure(QString::fromStdString(write.Reason)).toStdString();
    }
    return {};
}

std::string UnrememberedNotice(const TAccountsWrite& write) {
    const std::string problem = AccountsWriteProblem(write);
    // An empty problem means the account was written, so there is no notice; without this return a
    // success would be told as a failure.
    if (problem.empty()) return problem;
    return QCoreApplication::translate("AccountNotices", "Signed in, but this account could not be remembered: %1")
        .arg(QString::fromStdString(problem))
        .toStdString();
}

}  // namespace tovik
