#!/usr/bin/python3
"""The include check on small trees of its own: includes that go one way
pass, and units that include one another round in a circle fail, named with
the include that closes each step of the circle.

    include_circles_test.py
"""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_direction.py")

# Each case: the files of a tree under src/ (name -> the headers it includes),
# and the include lines (file:line) the check must name, none when it passes.
CASES = [
    ("one way", {"a.h": [], "a.cpp": ["a.h", "b.h"], "b.h": [], "b.cpp": ["b.h"]}, []),
    ("a source includes its own header", {"a.h": [], "a.cpp": ["a.h"], "b.cpp": ["a.h"]}, []),
    ("a platform folder defines its parent's seam",
     {"port.h": [], "port_user.cpp": ["port.h"], "posix/port.cpp": ["src/port.h"]}, []),
    ("two sources include each other's header",
     {"a.h": [], "a.cpp": ["a.h", "b.h"], "b.h": [], "b.cpp": ["b.h", "a.h"]},
     ["src/a.cpp:2", "src/b.cpp:2"]),
    ("a header, and the source of the header it includes, including it",
     {"a.h": ["b.h"], "b.h": [], "b.cpp": ["b.h", "a.h"]}, ["src/a.h:1", "src/b.cpp:2"]),
    ("three units round in a circle",
     {"a.cpp": ["b.h"], "b.h": [], "b.cpp": ["c.h"], "c.h": [], "c.cpp": ["a.h"], "a.h": []},
     ["src/a.cpp:1", "src/b.cpp:1", "src/c.cpp:1"]),
    ("the same circle in another folder than the root's",
     {"ui/a.cpp": ["src/ui/b.h"], "ui/b.h": [], "ui/b.cpp": ["a.h"], "ui/a.h": []},
     ["src/ui/a.cpp:1", "src/ui/b.cpp:1"]),
]


def run_case(files):
    with tempfile.TemporaryDirectory() as root:
        for name, includes in files.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.writelines(f'#include "{header}"\n' for header in includes)
        return subprocess.run([sys.executable, CHECK, root, "src:"], capture_output=True, text=True)


def main():
    faults = []
    for name, files, named in CASES:
        result = run_case(files)
        if (result.returncode != 0) != bool(named):
            faults.append(f"{name}: exit {result.returncode}, said {result.stderr.strip()!r}")
            continue
        for place in named:
            if f"{place} includes" not in result.stderr:
                faults.append(f"{name}: {place} not named in {result.stderr.strip()!r}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
