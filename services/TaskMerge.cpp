/*
 * Compares and merges task versions through one table, kFields, where each entry pairs a
 * comparison with a copy. sameFields stops at the first entry that differs; merge walks the same
 * table and takes the server's changes into a copy of the local task. A conflict ends that walk at
 * once with the remote task whole. uid and extra have no entry, so sameFields ignores them and
 * merge settles them after the loop.
 */
#include "TaskMerge.h"

#include <functional>

namespace {

// The VTODO text keeps seconds, the database milliseconds.
bool sameInstant(const QDateTime &a, const QDateTime &b)
{
    // Two missing dates count as equal, a missing and a set one as different.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

struct Field
{
    std::function<bool(const TaskVtodo &, const TaskVtodo &)> same;
    std::function<void(TaskVtodo &to, const TaskVtodo &from)> take;
};

const Field kFields[] = {
    { [](const TaskVtodo &a, const TaskVtodo &b) { return a.name == b.name; },
      [](TaskVtodo &to, const TaskVtodo &from) { to.name = from.name; } },
    { [](const TaskVtodo &a, const TaskVtodo &b) { return a.notes == b.notes; },
      [](TaskVtodo &to, const TaskVtodo &from) { to.notes = from.notes; } },
    { [](const TaskVtodo &a, const TaskVtodo &b) { return a.level == b.level; },
      [](TaskVtodo &to, const TaskVtodo &from) { to.level = from.level; } },
    { [](const TaskVtodo &a, const TaskVtodo &b) { return a.done == b.done; },
      [](TaskVtodo &to, const TaskVtodo &from) {
          // The completion time travels with the flag and is not compared: a difference in it
          // alone is neither a change nor a conflict.
          to.done = from.done;
          to.completed = from.completed;
      } },
    { [](const TaskVtodo &a, const TaskVtodo &b) { return sameInstant(a.due, b.due); },
      [](TaskVtodo &to, const TaskVtodo &from) { to.due = from.due; } },
    { [](const TaskVtodo &a, const TaskVtodo &b) { return a.customerName == b.customerName; },
      [](TaskVtodo &to, const TaskVtodo &from) { to.customerName = from.customerName; } },
};

} // namespace

namespace TaskMerge {

bool sameFields(const TaskVtodo &a, const TaskVtodo &b)
{
    for (const Field &field : kFields) {
        if (!field.same(a, b))
            return false;
    }
    return true;
}

Result merge(const TaskVtodo *base, const TaskVtodo &local, const TaskVtodo &remote)
{
    Result result;
    result.task = local;
    for (const Field &field : kFields) {
        if (field.same(local, remote))
            continue;
        // With level 1 in the base, 1 locally and 3 remotely, only the remote side changed and 3
        // is taken; with 2 locally both changed, which is a conflict.
        const bool localChanged = !base || !field.same(*base, local);
        const bool remoteChanged = !base || !field.same(*base, remote);
        if (localChanged && remoteChanged) {
            result.task = remote;
            result.conflict = true;
            return result;
        }
        if (remoteChanged)
            field.take(result.task, remote);
    }
    // Properties of other apps have no field of their own: the server's win when it changed them.
    if (!base || remote.extra != base->extra)
        result.task.extra = remote.extra;
    result.task.uid = remote.uid.isEmpty() ? local.uid : remote.uid;
    return result;
}

} // namespace TaskMerge
