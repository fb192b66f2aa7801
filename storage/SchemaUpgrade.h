#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// What an upgrade step may report while it fills existing rows, and how it learns that the
// user gave up (a cancelled upgrade rolls back whole).
class UpgradeProgress
{
public:
    virtual ~UpgradeProgress() = default;
    virtual void report(qint64 done, qint64 total) = 0;
    virtual bool cancelled() const = 0;
};

// The additive changes that bring a file made by an earlier version up to this one: new
// tables, new columns (ALTER TABLE ... ADD COLUMN, guarded by PRAGMA table_info), indexes,
// and the filling of new columns for the rows already there. All steps run in one
// transaction; running them again on an upgraded file changes nothing.
class SchemaUpgrade
{
public:
    struct Step
    {
        QString name;
        // Cheap: looks at the schema only.
        std::function<bool(const QSqlDatabase &)> isDone;
        // Brings the file to the step's state; false stops the upgrade and rolls it back.
        std::function<bool(QSqlDatabase &, UpgradeProgress &)> apply;
    };

    explicit SchemaUpgrade(QList<Step> steps);
    // The application's steps, in the order they were introduced.
    static const SchemaUpgrade &application();

    bool isNeeded(const QSqlDatabase &db) const;
    // Runs every step that is not done, in one transaction. False (nothing changed) when a
    // step failed or the progress said cancelled.
    bool apply(QSqlDatabase db, UpgradeProgress *progress = nullptr,
               QString *error = nullptr) const;

    // Building blocks of steps.
    static bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column);
    static bool hasObject(const QSqlDatabase &db, const QString &type, const QString &name);
    // ALTER TABLE table ADD COLUMN column declaration, unless the column exists.
    static bool addColumn(QSqlDatabase &db, const QString &table, const QString &column,
                          const QString &declaration);
    static bool exec(QSqlDatabase &db, const QString &sql);

private:
    QList<Step> m_steps;
};
