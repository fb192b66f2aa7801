#pragma once

#include "TaskVtodo.h"

// A task changed on both sides since the last sync, merged field by field against the
// version both started from: each side's changed fields win. When both changed the same
// field differently the server's version wins whole and the caller keeps the local one apart.
namespace TaskMerge {

struct Result
{
    TaskVtodo task;
    bool conflict = false;
};

// `base` null: no common version is known, so every difference is a conflict.
Result merge(const TaskVtodo *base, const TaskVtodo &local, const TaskVtodo &remote);
// Whether two versions agree in every field the user sees.
bool sameFields(const TaskVtodo &a, const TaskVtodo &b);

} // namespace TaskMerge
