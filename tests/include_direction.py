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

Within the folders too, includes go one way: a header and its sources (the
files of one name in one folder, main_window.h and main_window.cpp) are one
unit, and no unit may reach itself again through what it includes (a.cpp
includes b.h while b.cpp includes a.h, or a longer circle).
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


def resolved(root, including, name, quoted):
    """The file of the tree, relative to `root`, that `name` included from `including` is, or None."""
    places = ([os.path.dirname(including)] if quoted else []) + [root]
    for place in places:
        path = os.path.normpath(os.path.join(place, name))
        if os.path.isfile(path):
            relative = os.path.relpath(path, root)
            return None if relative.startswith("..") else relative
    return None


def resolved_folder(root, rules, including, name, quoted):
    """The folder (as ruled_folder, else its top-level one) that `name`, included from `including`,
    comes from, or None."""
    relative = resolved(root, including, name, quoted)
    if relative is None:
        return None
    return ruled_folder(rules, relative) or relative.split(os.sep)[0]


def unit_of(relative):
    """A file's unit: its folder and its name without the ending."""
    return os.path.splitext(relative)[0]


def circles(root, folders):
    """Faults for every set of units that include one another round in a circle.

    The units of one strongly connected set, each with the include that
    leads on to the next one of a circle through them all."""
    reaches = {}  # unit -> {included unit: (file, line number, name as written)}
    for folder in folders:
        for path in sources(root, folder):
            unit = unit_of(os.path.relpath(path, root))
            edges = reaches.setdefault(unit, {})
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolved(root, path, match.group(2), match.group(1) == '"')
                    if target is None or unit_of(target) == unit or unit_of(target) in edges:
                        continue
                    edges[unit_of(target)] = (os.path.relpath(path, root), number, match.group(2))

    # Tarjan's strongly connected sets, without recursion.
    index, low, on_stack, stack, sets = {}, {}, set(), [], []
    for start in sorted(reaches):
        if start in index:
            continue
        work = [(start, iter(sorted(reaches.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = len(index)
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(reaches.get(successor, {})))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[unit] = min(low[unit], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == unit:
                        break
                if len(members) > 1:
                    sets.append(sorted(members))

    faults = []
    for members in sorted(sets):
        inside = set(members)
        # A circle from the first unit back to it, by the shortest ways inside the set.
        first = members[0]
        came_from, queue = {first: None}, [first]
        back = None
        while queue and back is None:
            unit = queue.pop(0)
            for successor in sorted(reaches.get(unit, {})):
                if successor == first:
                    back = unit
                    break
                if successor in inside and successor not in came_from:
                    came_from[successor] = unit
                    queue.append(successor)
        circle = [back]
        while came_from[circle[-1]] is not None:
            circle.append(came_from[circle[-1]])
        circle.reverse()
        steps = []
        for here, there in zip(circle, circle[1:] + [first]):
            path, number, name = reaches[here][there]
            steps.append(f"{path}:{number} includes {name}")
        faults.append(f"{', '.join(members)} include one another in a circle: " + "; ".join(steps))
    return faults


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
    folders = [folder for folder in sorted(os.listdir(root))
               if not folder.startswith(".") and folder not in NOT_SOURCES and os.path.isdir(os.path.join(root, folder))]
    for folder in folders:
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
    faults += circles(root, folders)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
