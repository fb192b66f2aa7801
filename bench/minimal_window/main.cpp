// The smallest Qt Quick Controls program built and started the way Dayledger is: the yardstick
// for its start-up time.

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QUrl>

Q_IMPORT_QML_PLUGIN(BenchMinimalWindowPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/BenchMinimalWindow/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
