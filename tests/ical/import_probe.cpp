// Imports one iCalendar file into a new database, as the Tasks page does, and prints the
// report: the reader and libical run in this process, so that a test sees a crash as a signal.
//   import_probe FILE    (exit 0: imported, 1: refused, 2: could not start)

#include "AuthService.h"
#include "DatabaseWorker.h"
#include "DbManager.h"
#include "IcsImporter.h"
#include "TestSupport.h"

#include <QFile>
#include <QTextStream>

namespace {

class NoControl : public JobControl
{
public:
    void setProgress(qint64, qint64) override {}
    bool cancelled() const override { return false; }
};

} // namespace

int main(int argc, char **argv)
{
    TestSupport::isolate();
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DbManager db(QStringLiteral("probe"));
    if (!db.open(TestSupport::freshDbPath()))
        return 2;
    db.createSchema();
    AuthService auth(&db);
    auth.registerUser(QStringLiteral("probe"), QStringLiteral("password-1"), QStringLiteral("P"));
    if (!auth.login(QStringLiteral("probe"), QStringLiteral("password-1")))
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    NoControl control;
    const IcsImportReport report = IcsImporter(db).read(auth.userId(), file, control);
    QTextStream(stdout) << report.summary() << '\n';
    return report.ok ? 0 : 1;
}
