#!/usr/bin/env python3
"""Checks the program's translations:

- they are current: lupdate, run over the code as the build's
  update_translations target runs it, leaves every .ts file unchanged (no
  text of the code missing, none vanished);
- every finished language has each text translated, every plural form
  filled, and the same placeholders (%1, %2, ...) as the English text.

Usage: check_translations.py LUPDATE PROJECT_SCRIPT PROJECT_CMAKE
       --options="OPTION ..." --ts TS... --finished TS...
Prints each fault and exits 1 when there is one."""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%[1-9]")


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("lupdate")
    parser.add_argument("project_script")
    parser.add_argument("project_cmake")
    parser.add_argument("--options", default="", help="lupdate's options, on one line")
    parser.add_argument("--ts", nargs="+", required=True)
    parser.add_argument("--finished", nargs="+", required=True)
    return parser.parse_args()


def stale_files(args):
    """The .ts files lupdate would change."""
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        copies = []
        for ts in args.ts:
            copy = folder / pathlib.Path(ts).name
            shutil.copyfile(ts, copy)
            copies.append(copy)
        project = folder / "project.json"
        subprocess.run(
            ["cmake", f"-DIN_FILE={args.project_cmake}", f"-DOUT_FILE={project}", "-P", args.project_script],
            check=True,
        )
        subprocess.run(
            [args.lupdate, "-project", str(project), *args.options.split(), "-ts", *map(str, copies)],
            check=True,
            capture_output=True,
        )
        return [
            f"{ts}: not current; run the update_translations target"
            for ts, copy in zip(args.ts, copies)
            if pathlib.Path(ts).read_bytes() != copy.read_bytes()
        ]


def unfinished_entries(ts):
    faults = []
    for context in ET.parse(ts).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            where = f"{ts}: {name}: {source!r}"
            kind = translation.get("type") if translation is not None else "missing"
            if kind:
                faults.append(f"{where} is {kind}")
                continue
            forms = [form.text or "" for form in translation.iter("numerusform")]
            texts = forms if message.get("numerus") == "yes" else [translation.text or ""]
            if not texts or any(not text.strip() for text in texts):
                faults.append(f"{where} has an empty translation")
            for text in texts:
                if sorted(set(PLACEHOLDER.findall(text))) != sorted(set(PLACEHOLDER.findall(source))):
                    faults.append(f"{where}: {text!r} has other placeholders")
    return faults


def main():
    args = parse_arguments()
    faults = stale_files(args)
    for ts in args.finished:
        faults += unfinished_entries(ts)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
