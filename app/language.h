// The program's texts, and Qt's own (the standard dialog buttons), in the
// user's language.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace tovik {

class TLanguage {
public:
    // Picks the first of `uiLanguages` (LANGUAGE, then the locale's language,
    // as QLocale::uiLanguages gives them) that the program has a translation
    // for; English, the language of the code, wins where it comes first.
    // Translations are looked for beside the program (`programFolder`/../
    // translations, the build tree) and where it is installed
    // (`programFolder`/../share/tovik/translations).
    TLanguage(const QString& programFolder, const QStringList& uiLanguages = QLocale::system().uiLanguages());

    // The language chosen, as the translation's file names it ("de",
    // "pt_BR"); empty for English.
    QString Name() const { return Name_; }

    // Installs the translations into the running application, which from
    // then on lays its windows out in the translation's direction.
    void Install();

    // `source` of `context` translated, for texts needed before the
    // application object exists (the command line's).
    QString Text(const char* context, const char* source, int n = -1) const;

    // The folder of the running program, also before the application object exists.
    static QString ProgramFolder();

private:
    bool LoadFirstOf(const QStringList& uiLanguages, const QStringList& folders);

    QString Name_;
    QTranslator Program_;
    QTranslator Qt_;
};

}  // namespace tovik
