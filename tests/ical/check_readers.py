#!/usr/bin/python3
"""Reads an iCalendar file with two independent readers and prints how many VTODOs each saw.

Exit status 0 only when both read it without error and agree."""
import sys

import icalendar
import vobject


def main(path):
    with open(path, 'rb') as f:
        data = f.read()
    calendar = icalendar.Calendar.from_ical(data)
    by_icalendar = len(calendar.walk('VTODO'))
    parsed = vobject.readOne(data.decode('utf-8'))
    parsed.validate()
    by_vobject = len(getattr(parsed, 'vtodo_list', []))
    print(by_icalendar, by_vobject)
    return 0 if by_icalendar == by_vobject else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
