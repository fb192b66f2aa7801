#!/usr/bin/env python3
"""The occurrences of repeat rules by python-dateutil, a second source for the tests.

Reads a JSON list of cases from stdin: {"id", "rule", "start", "zone", "count", "later"},
where "start" is "YYYY-MM-DDTHH:MM:SS" (a wall time in the IANA zone "zone") or
"YYYY-MM-DD" (a whole day). Writes a JSON object: id -> the first "count" occurrences after
the start, or after "later" seconds past it, as UTC instants "YYYY-MM-DDTHH:MM:SSZ" (or days
"YYYY-MM-DD").

Wall times are made aware with fold=0, which reads a time in a gap with the offset before it
and a repeated time as its first instance, as iCalendar does.
"""
import json
import sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from dateutil.rrule import rrulestr


def occurrences(case):
    start = case["start"]
    count = case["count"]
    later = timedelta(seconds=case.get("later", 0))
    if "T" not in start:
        first = datetime.fromisoformat(start)
        rule = rrulestr(case["rule"], dtstart=first)
        return [d.date().isoformat() for d in rule.xafter(first + later, count=count, inc=False)]
    first = datetime.fromisoformat(start).replace(tzinfo=ZoneInfo(case["zone"]))
    rule = rrulestr(case["rule"], dtstart=first)
    # Aware times of one zone compare as wall times: "later" is counted in UTC.
    after = (first.astimezone(timezone.utc) + later).astimezone(first.tzinfo)
    return [
        d.astimezone(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        for d in rule.xafter(after, count=count, inc=False)
    ]


def main():
    cases = json.load(sys.stdin)
    json.dump({case["id"]: occurrences(case) for case in cases}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
