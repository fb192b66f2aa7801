#pragma once

// Process start to first frame of a Qt Quick program, read from outside: the program runs
// unchanged with the scene graph's frame-timing log switched on and time-stamped on the
// monotonic clock, and the first frame message ends the measurement.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdio>

namespace StartupTiming {

// Milliseconds from just before the start of `program` to the end of its first swapped
// frame, or -1 when no frame came within `timeoutMs`. The program inherits this process's
// environment (its HOME and XDG directories, its platform plugin).
inline double firstFrameMs(const QString &program, int timeoutMs = 120'000)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    // "boot" is the monotonic clock that QElapsedTimer reads, in milliseconds.
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                       QStringLiteral("@frame@%{time boot}@%{category}"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const qint64 startMs = clock.msecsSinceReference();
    process.start(program, {});
    if (!process.waitForStarted(timeoutMs)) {
        std::fprintf(stderr, "bench: cannot start %s\n", qPrintable(program));
        return -1;
    }

    double result = -1;
    QByteArray pending;
    while (result < 0 && clock.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        pending += process.readAllStandardError();
        qsizetype end;
        while (result < 0 && (end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QList<QByteArray> fields = line.split('@');
            if (fields.size() >= 4 && fields[1] == "frame"
                && fields[3] == "qt.scenegraph.time.renderloop")
                result = fields[2].trimmed().toDouble() * 1000.0 - double(startMs);
        }
    }
    if (result < 0) {
        // A refused start (another instance, a locked file) exits before any frame.
        pending += process.readAllStandardError();
        std::fprintf(stderr, "bench: %s showed no frame; it wrote: %s\n", qPrintable(program),
                     pending.right(600).constData());
    }
    process.kill();
    process.waitForFinished(10'000);
    return result;
}

} // namespace StartupTiming
