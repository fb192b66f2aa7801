#pragma once

#include "SchemaUpgrade.h"

// Stable identities of tasks for exchange with other apps: a UUID per task (unique per user),
// the time of its last write, the time it was done, and the iCalendar properties of an
// imported task that have no column of their own. Existing rows get a UUID and a last-write
// time taken from their creation.
SchemaUpgrade::Step taskIdentityStep();
