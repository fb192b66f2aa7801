#!/usr/bin/python3
"""The "other device" of the sync tests: another CalDAV client on the same list.

    other_device.py LIST_URL USER PASSWORD list
    other_device.py LIST_URL USER PASSWORD add UID SUMMARY [FIELD=VALUE ...]
    other_device.py LIST_URL USER PASSWORD edit UID FIELD=VALUE ...
    other_device.py LIST_URL USER PASSWORD delete UID

FIELD is an iCalendar property name (SUMMARY, DESCRIPTION, STATUS, PRIORITY, ...).
"list" prints one JSON object per task with its UID and properties.
"""
import json
import sys

import caldav
import icalendar


def todo_of(obj):
    calendar = icalendar.Calendar.from_ical(obj.data)
    for component in calendar.walk("VTODO"):
        return calendar, component
    return calendar, None


def find(collection, uid):
    for obj in collection.todos(include_completed=True):
        calendar, todo = todo_of(obj)
        if todo is not None and str(todo.get("UID")) == uid:
            return obj, calendar, todo
    sys.exit("no task with UID " + uid)


def set_fields(todo, pairs):
    for pair in pairs:
        name, _, value = pair.partition("=")
        if name.upper() in todo:
            del todo[name.upper()]
        if value:
            todo.add(name.upper(), value)


def main():
    url, user, password, command = sys.argv[1:5]
    args = sys.argv[5:]
    client = caldav.DAVClient(url=url, username=user, password=password)
    collection = caldav.Calendar(client=client, url=url)
    if command == "list":
        for obj in collection.todos(include_completed=True):
            _, todo = todo_of(obj)
            if todo is not None:
                print(json.dumps({str(k): str(v) if isinstance(v, str) else v.to_ical().decode()
                                  for k, v in todo.items()}))
    elif command == "add":
        calendar = icalendar.Calendar()
        calendar.add("VERSION", "2.0")
        calendar.add("PRODID", "-//tests//other device//EN")
        todo = icalendar.Todo()
        todo.add("UID", args[0])
        todo.add("SUMMARY", args[1])
        set_fields(todo, args[2:])
        calendar.add_component(todo)
        collection.save_todo(calendar.to_ical().decode())
    elif command == "edit":
        obj, calendar, todo = find(collection, args[0])
        set_fields(todo, args[1:])
        obj.data = calendar.to_ical().decode()
        obj.save()
    elif command == "delete":
        obj, _, _ = find(collection, args[0])
        obj.delete()
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
