#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QVariantMap>

// How an import went: refused with a reason, or what became of each component of the file.
struct IcsImportReport
{
    bool ok = false;
    bool cancelled = false;
    QString error;
    int imported = 0;
    int updated = 0;
    int unchanged = 0;
    QMap<QString, int> skipped; // reason -> how many

    int skippedCount() const;
    // One paragraph for the user.
    QString summary() const;
    QVariantMap toVariantMap() const;

    Q_DECLARE_TR_FUNCTIONS(IcsImportReport)
};
