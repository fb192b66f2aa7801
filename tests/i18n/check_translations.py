#!/usr/bin/env python3
"""The translation files are complete and match the sources.

Usage: check_translations.py <source dir> <lupdate>

Fails on a text of the sources that the files lack (a new text nobody ran
scripts/update-translations.sh for), on an entry still unfinished, on one whose text
left the sources (vanished or obsolete), and on a translation that drops or adds a
placeholder (%1, %n), which would show the wrong number or name in that language.
"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(?:n|[1-9][0-9]?)")


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text or "")))


def problems_of(path, plural_only):
    found = []
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            where = f"{os.path.basename(path)}: {name}: {source!r}"
            translation = message.find("translation")
            kind = translation.get("type")
            if kind in ("unfinished", "vanished", "obsolete"):
                found.append(f"{where} is {kind}")
                continue
            if message.get("numerus") == "yes":
                forms = [f.text for f in translation.iter("numerusform")]
            else:
                forms = [translation.text]
                if plural_only:
                    found.append(f"{where} has no plural forms")
                    continue
            for form in forms:
                if not form:
                    found.append(f"{where} has an empty translation")
                elif placeholders(form) != placeholders(source):
                    found.append(f"{where}: {form!r} has other placeholders")
    return found


def main():
    source_dir, lupdate = sys.argv[1], sys.argv[2]
    committed = os.path.join(source_dir, "i18n")
    files = {"dayledger_de.ts": False, "dayledger_en.ts": True}
    problems = []
    with tempfile.TemporaryDirectory() as work:
        for name in files:
            shutil.copy(os.path.join(committed, name), work)
        env = dict(os.environ, LUPDATE=lupdate, TS_DIR=work)
        script = os.path.join(source_dir, "scripts", "update-translations.sh")
        run = subprocess.run([script], env=env, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        for name, plural_only in files.items():
            updated = os.path.join(work, name)
            if not filecmp.cmp(updated, os.path.join(committed, name), shallow=False):
                problems.append(f"{name} is behind the sources: run scripts/update-translations.sh")
            problems += problems_of(updated, plural_only)
    for problem in problems:
        print(problem)
    print(f"{len(files)} translation files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
