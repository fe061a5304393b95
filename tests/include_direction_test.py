#!/usr/bin/python3
"""The include-direction checker on a small tree of its own: a wrong include
between sub-folders with rules fails, one along the rules passes, a file's
posix/ folder belongs to its folder, and a folder with no rule is named.

    include_direction_test.py CHECKER
"""

import os
import subprocess
import sys
import tempfile

RULES = ["base:", "tools/common:", "tools/scpi:tools/common", "tools/send:tools/scpi,tools/common,base"]

FILES = {
    "base/numbers.h": "",
    "tools/common/decimal.h": "",
    "tools/scpi/engine.h": '#include "tools/common/decimal.h"\n',
    "tools/scpi/posix/clock.cpp": '#include "tools/scpi/engine.h"\n#include "../engine.h"\n',
    "tools/scpi/tree.cpp": '#include "tools/send/main.h"\n#include <vector>\n#include "base/numbers.h"\n'
                           '#include "../common/decimal.h"\n#include "../send/main.h"\n',
    "tools/send/main.h": '#include "tools/scpi/engine.h"\n#include "base/numbers.h"\n',
    "tools/common/posix/signals.cpp": '#include "tools/scpi/engine.h"\n',
    "tools/loose/thing.cpp": "",
}

EXPECTED = {
    "tools/common/posix/signals.cpp:1: includes tools/scpi/engine.h, but tools/common/ may include only from "
    "tools/common",
    "tools/loose/: C or C++ sources in a folder with no include rule",
    "tools/scpi/tree.cpp:1: includes tools/send/main.h, but tools/scpi/ may include only from tools/common, "
    "tools/scpi",
    "tools/scpi/tree.cpp:3: includes base/numbers.h, but tools/scpi/ may include only from tools/common, tools/scpi",
    "tools/scpi/tree.cpp:5: includes ../send/main.h, but tools/scpi/ may include only from tools/common, tools/scpi",
}


def run(checker, root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    result = subprocess.run([sys.executable, checker, root] + RULES, capture_output=True, text=True)
    return result.returncode, set(result.stderr.splitlines())


def main(argv):
    checker = argv[1]
    with tempfile.TemporaryDirectory() as root:
        code, faults = run(checker, root, FILES)
    if code != 1 or faults != EXPECTED:
        print(f"exit {code}; missing: {sorted(EXPECTED - faults)}; unexpected: {sorted(faults - EXPECTED)}",
              file=sys.stderr)
        return 1
    good = {name: text for name, text in FILES.items() if name.startswith(("base/", "tools/send/", "tools/common/d"))}
    good["tools/scpi/engine.h"] = FILES["tools/scpi/engine.h"]
    good["tools/scpi/posix/clock.cpp"] = FILES["tools/scpi/posix/clock.cpp"]
    with tempfile.TemporaryDirectory() as root:
        code, faults = run(checker, root, good)
    if code != 0 or faults:
        print(f"a tree along the rules fails with {code}: {sorted(faults)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
