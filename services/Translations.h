#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

// The application's texts in the user's language, with Qt's own texts of that language.
// English lies underneath every language: it gives the English plural forms and stands in
// for a language Dayledger has no translation of.
class Translations
{
public:
    // Installs the translators on `app` (which owns them) for the languages the locale asks for
    // (QLocale::system() reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG). Returns the language
    // installed above English ("de"), or an empty text when English is all there is.
    static QString install(QCoreApplication *app, const QLocale &locale = QLocale::system());
};
