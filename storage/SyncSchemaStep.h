#pragma once

#include "SchemaUpgrade.h"

// The CalDAV sync's state: one account per Dayledger user, per task the server's href and
// ETag with the VTODO text last synced, and the deletes still to send. Triggers on tasks and
// customers record every local change in the same transaction as the change itself, so that
// no write path (today's or a later one) can forget it and a crash loses nothing.
SchemaUpgrade::Step syncStateStep();
