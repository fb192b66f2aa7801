/*
 * Stacks translators on the application: the English texts first, then Qt's modules for the
 * locale, then the application's own texts in that language. Qt asks the translator installed last
 * first, so a text missing there falls through to the ones beneath. The returned language comes
 * from the file that was loaded, not from the locale.
 */
#include "Translations.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString kResources = QStringLiteral(":/i18n");
const QString kName = QStringLiteral("dayledger");

// Installs the first of `locale`'s languages that `dir` holds `name` for; the translator or null.
QTranslator *installFirst(QCoreApplication *app, const QLocale &locale, const QString &name,
                          const QString &dir)
{
    auto *translator = new QTranslator(app);
    if (!translator->load(locale, name, QStringLiteral("_"), dir)) {
        delete translator;
        return nullptr;
    }
    app->installTranslator(translator);
    return translator;
}

} // namespace

QString Translations::install(QCoreApplication *app, const QLocale &locale)
{
    // Installed first, so asked last.
    if (!installFirst(app, QLocale(QLocale::English), kName, kResources))
        qCWarning(lcApp) << "The English texts are missing from the resources";

    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &module : { QStringLiteral("qtbase"), QStringLiteral("qtdeclarative"),
                                   QStringLiteral("qtmultimedia") })
        installFirst(app, locale, module, qtDir);

    QTranslator *own = installFirst(app, locale, kName, kResources);
    // Qt's texts for the locale stay installed here, over the application's English ones.
    if (!own)
        return QString();
    // Skips the name and the underscore after it: kName + "_de.qm" gives "de".
    const QString language = QFileInfo(own->filePath()).completeBaseName().mid(kName.size() + 1);
    if (language.startsWith(QLatin1String("en"))) {
        // English is underneath already.
        app->removeTranslator(own);
        delete own;
        return QString();
    }
    qCDebug(lcApp) << "Texts in" << language;
    return language;
}
