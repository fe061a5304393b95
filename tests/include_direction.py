#!/usr/bin/python3
"""Fails when a source file includes a header from a folder it may not use.

    include_direction.py ROOT RULE...

Each RULE is "folder:allowed,allowed,..." for a top-level folder of the tree
("*" allows everything); the top-level CMakeLists.txt passes the rules, next
to the libraries' links they mirror. A header is found as the compiler finds
it: next to the including file first, then from the top of the tree; a header
found in neither (a system or a generated one) is not checked. Every
top-level folder that holds C or C++ sources needs a rule.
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


def resolved_top(root, including, name, quoted):
    """The top-level folder that `name`, included from `including`, comes from, or None."""
    places = ([os.path.dirname(including)] if quoted else []) + [root]
    for place in places:
        path = os.path.normpath(os.path.join(place, name))
        if os.path.isfile(path):
            relative = os.path.relpath(path, root)
            return None if relative.startswith("..") else relative.split(os.sep)[0]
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
    for folder in sorted(os.listdir(root)):
        if folder.startswith(".") or folder in NOT_SOURCES or not os.path.isdir(os.path.join(root, folder)):
            continue
        files = list(sources(root, folder))
        if folder not in rules:
            if files:
                faults.append(f"{folder}/: C or C++ sources in a folder with no include rule")
            continue
        allowed = rules[folder]
        if "*" in allowed:
            continue
        for path in files:
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    top = resolved_top(root, path, match.group(2), match.group(1) == '"')
                    if top is not None and top not in allowed:
                        faults.append(f"{os.path.relpath(path, root)}:{number}: includes {match.group(2)}, "
                                      f"but {folder}/ may include only from {', '.join(sorted(allowed))}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
