/*
 * Finds the translation files that suit the user's languages and serves texts from them. The
 * constructor loads at most one program translation and a matching one of Qt's, and Install hands
 * both to the application. Text reads the loaded file directly, so it works before Install and
 * before the application object exists. When nothing was loaded, Name_ stays empty and Text gives
 * the source text.
 */
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace tovik {

namespace {

// "de-DE" (or "de_DE.UTF-8") gives "de_DE", then "de".
QStringList FileNamesFor(const QString& language) {
    // Cuts the encoding and the modifier, so "ca_ES@valencia" becomes "ca_ES".
    const QString name = language.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    QStringList parts = QString(name).replace(QLatin1Char('-'), QLatin1Char('_')).split(QLatin1Char('_'));
    QStringList names;
    // Goes from the most exact name to the plainest: "zh_Hant_TW", "zh_Hant", "zh".
    while (!parts.isEmpty()) {
        names << parts.join(QLatin1Char('_'));
        parts.removeLast();
    }
    return names;
}

// Qt lays the windows out right to left when a translation gives "RTL" here.
[[maybe_unused]] constexpr const char* kLayoutDirection[] = QT_TRANSLATE_NOOP3(
    "QGuiApplication", "QT_LAYOUT_DIRECTION",
    "Translate this string to the string 'LTR' in left-to-right languages or to 'RTL' in right-to-left languages "
    "(such as Hebrew and Arabic) to get proper widget layout.");

bool IsCodeLanguage(const QString& language) {
    return language == QLatin1String("C") || language == QLatin1String("POSIX") ||
           language.startsWith(QLatin1String("en"), Qt::CaseInsensitive);
}

}  // namespace

TLanguage::TLanguage(const QString& programFolder, const QStringList& uiLanguages) {
    const QDir folder(programFolder);
    LoadFirstOf(uiLanguages, {folder.absoluteFilePath(QStringLiteral("../translations")),
                              folder.absoluteFilePath(QStringLiteral("../share/tovik/translations"))});
}

// The user's order outranks the folders. With only a German file, "fr", "de" ends at German, but
// "en_US", "de" stops at English and German is not tried.
bool TLanguage::LoadFirstOf(const QStringList& uiLanguages, const QStringList& folders) {
    for (const QString& language : uiLanguages) {
        for (const QString& name : FileNamesFor(language)) {
            for (const QString& folder : folders) {
                if (!Program_.load(QStringLiteral("tovik_") + name, folder)) continue;
                // The file found: the load shortens a name it has no file for.
                Name_ = QFileInfo(Program_.filePath()).completeBaseName().mid(QStringLiteral("tovik_").size());
                const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
                // Searched by the same entry of the user's list, so Qt's buttons do not take
                // another language. Where no file is found, Qt_ stays empty and Install skips it.
                for (const QString& qtName : FileNamesFor(language))
                    if (Qt_.load(QStringLiteral("qtbase_") + qtName, qtFolder)) break;
                return true;
            }
            // A pseudo-language of English ("en-XA") has a file of its own;
            // any other English is the code's own.
            if (IsCodeLanguage(name)) return false;
        }
    }
    return false;
}

void TLanguage::Install() {
    // Qt asks the translator installed last first, so the program's own texts win over Qt's. The
    // application keeps pointers to these members, so this object must live as long as its
    // translations are wanted.
    if (!Qt_.isEmpty()) QCoreApplication::installTranslator(&Qt_);
    if (!Program_.isEmpty()) QCoreApplication::installTranslator(&Program_);
}

QString TLanguage::Text(const char* context, const char* source, int n) const {
    const QString translated = Program_.translate(context, source, nullptr, n);
    QString text = translated.isEmpty() ? QString::fromUtf8(source) : translated;
    // With n = 3 "%n items" becomes "3 items"; the default of -1 leaves the text as it is.
    if (n >= 0) text.replace(QStringLiteral("%n"), QLocale().toString(n));
    return text;
}

QString TLanguage::ProgramFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // applicationDirPath needs the application object; before that, the link to the running
    // executable gives the folder.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace tovik
