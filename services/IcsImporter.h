#pragma once

#include "IcsImportReport.h"

class DbManager;
class JobControl;
class QIODevice;

// Brings the VTODOs of an iCalendar stream into a user's tasks. The whole stream is read and
// checked before anything is written; then one transaction creates the new UIDs and updates
// the tasks whose VTODO is newer. A refusal or a cancel leaves the database as it was.
class IcsImporter
{
public:
    explicit IcsImporter(DbManager &db);

    IcsImportReport read(int userId, QIODevice &device, JobControl &control);

private:
    DbManager &m_db;
};
