#!/usr/bin/python3
"""Fails when a source file includes a header from a folder it may not use.

    include_direction.py ROOT RULE...

Each RULE is "folder:allowed,allowed,..." ("*" allows everything), where a
folder is a top-level folder of the tree or one below it ("tools/scpi"); the
top-level CMakeLists.txt passes the rules, next to the libraries' links they
mirror. A file, and a header it includes, belongs to the deepest folder with
a rule that holds it (tools/serve/posix/ to tools/serve), so a rule for
tools/scpi is not one for the rest of tools/. A header is found as the
compiler finds it: next to the including file first, then from the top of
the tree; a header found in neither (a system or a generated one) is not
checked. Every C or C++ source needs a folder with a rule above it.
"""

import os
import re
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cpp", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
NOT_SOURCES = {"build", "cmake", "docs", "scripts"}


def parse_rules(texts):
    rules = {}
    for text in texts:
        folder, _, allowed = text.partition(":")
        rules[folder] = {"*"} if allowed == "*" else {folder} | {a for a in allowed.split(",") if a}
    return rules


def ruled_folder(rules, relative):
    """The deepest folder with a rule that holds the file at `relative`, or None."""
    parts = relative.split(os.sep)
    for depth in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:depth])
        if folder in rules:
            return folder
    return None


def resolved_folder(root, rules, including, name, quoted):
    """The folder (as ruled_folder, else its top-level one) that `name`, included from `including`,
    comes from, or None."""
    places = ([os.path.dirname(including)] if quoted else []) + [root]
    for place in places:
        path = os.path.normpath(os.path.join(place, name))
        if os.path.isfile(path):
            relative = os.path.relpath(path, root)
            if relative.startswith(".."):
                return None
            return ruled_folder(rules, relative) or relative.split(os.sep)[0]
    return None


def sources(root, folder):
    for directory, subfolders, files in os.walk(os.path.join(root, folder)):
        subfolders.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(directory, name)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    rules = parse_rules(argv[2:])
    faults = []
    unruled = set()
    for folder in sorted(os.listdir(root)):
        if folder.startswith(".") or folder in NOT_SOURCES or not os.path.isdir(os.path.join(root, folder)):
            continue
        for path in sources(root, folder):
            relative = os.path.relpath(path, root)
            ruled = ruled_folder(rules, relative)
            if ruled is None:
                place = os.path.dirname(relative).replace(os.sep, "/")
                if place not in unruled:
                    unruled.add(place)
                    faults.append(f"{place}/: C or C++ sources in a folder with no include rule")
                continue
            allowed = rules[ruled]
            if "*" in allowed:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    found = resolved_folder(root, rules, path, match.group(2), match.group(1) == '"')
                    if found is not None and found not in allowed:
                        faults.append(f"{relative}:{number}: includes {match.group(2)}, "
                                      f"but {ruled}/ may include only from {', '.join(sorted(allowed))}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
