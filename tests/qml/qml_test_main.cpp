#include "QmlTestSetup.h"
#include "TestSupport.h"
#include "Translations.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QStandardPaths>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OrvaneQmlPlugin)

int main(int argc, char *argv[])
{
    // Before the application object: Qt reads HOME and XDG_* when it first needs them.
    TestSupport::isolate();
    // A widgets application, like the real one, because the chart page needs it.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    // The locale's, as in the application: English in the C locale, German under LANGUAGE=de.
    Translations::install(&app);
    TestSupport::clearSettings();

    const QString defaultDbPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/dayledger2.db");
    QmlTestSetup setup(TestSupport::freshDbPath(), defaultDbPath);
    return quick_test_main_with_setup(argc, argv, "dayledger_qml", nullptr, &setup);
}
