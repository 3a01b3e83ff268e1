#!/usr/bin/env python3
"""tools/check_imports.py over small trees: each case's files, and the findings it must print."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "check_imports.py")
MAIN = 'if __name__ == "__main__":\n    pass\n'


def reach(*parts):
    """A module's way of putting a folder, relative to its own, first on the path."""
    where = ", ".join(f'"{p}"' for p in parts)
    return f"import os, sys\nsys.path.insert(0, os.path.join(os.path.dirname(__file__), {where}))\n"


CASES = [
    ("programs sharing a helper", {
        "bench/lib.py": "import os\n",
        "bench/a.py": "import lib\n" + MAIN,
        "bench/b.py": "from lib import x\n" + MAIN,
    }, []),
    ("a cycle through two helpers", {
        "bench/lib.py": "import more\n",
        "bench/more.py": "def f():\n    import lib\n",
        "bench/a.py": "import lib\n" + MAIN,
    }, ["import cycle: bench/lib.py -> bench/more.py -> bench/lib.py"]),
    ("a program importing a program", {
        "bench/a.py": "import b\n" + MAIN,
        "bench/b.py": MAIN,
    }, ["bench/a.py imports the program bench/b.py: share it through a helper module"]),
    ("a probe reaching a benchmark through the path it sets", {
        "probes/p.py": reach("..", "bench") + "import b\n" + MAIN,
        "bench/b.py": MAIN,
    }, ["probes/p.py imports the program bench/b.py: share it through a helper module"]),
    # The folder put first on the path wins: its desktop.py is not the benchmark of that name.
    ("a name found first in a folder outside the tree", {
        "bench/lib.py": reach("..", "..", "e2e") + "from desktop import Desktop\n",
        "bench/desktop.py": "import lib\n" + MAIN,
    }, []),
]


def run(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "tools")
        os.makedirs(os.path.join(tmp, "e2e"))
        with open(os.path.join(tmp, "e2e", "desktop.py"), "w") as f:
            f.write("class Desktop:\n    pass\n")
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines(), done.stderr


def main():
    failed = 0
    for name, files, expected in CASES:
        code, lines, err = run(files)
        if lines != expected or code != (1 if expected else 0) or err:
            failed += 1
            print(f"FAIL {name}: exit {code}, printed {lines}, expected {expected}; {err}")
        else:
            print(f"ok   {name}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
