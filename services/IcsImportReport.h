#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// How an import went: refused with a reason, or what became of each component of the file.
struct IcsImportReport
{
    // The notes kept of each kind; the counts go on past them.
    static constexpr int kMaxNotes = 50;

    bool ok = false;
    bool cancelled = false;
    QString error;
    int imported = 0;
    int updated = 0;
    int unchanged = 0;
    QMap<QString, int> skipped; // reason -> how many
    // "Line 7: …" for each to-do skipped for a value it holds.
    QStringList skippedLines;
    // The to-dos whose due time names a zone known neither by the file nor here, which were
    // read in local time.
    QStringList readAsLocal;
    int skippedLineCount = 0; // with those past the notes kept
    int readAsLocalCount = 0;

    int skippedCount() const;
    // Counts one to-do skipped for `reason`, with a note on it when there is one.
    void skip(const QString &reason, const QString &line = QString());
    void noteReadAsLocal(const QString &task);
    // One paragraph for the user.
    QString summary() const;
    QVariantMap toVariantMap() const;

    Q_DECLARE_TR_FUNCTIONS(IcsImportReport)
};
