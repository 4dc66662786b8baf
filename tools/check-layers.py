#!/usr/bin/env python3
"""Checks that every library includes only the libraries below it (CONTRIBUTING.md's
table), and prints the include graph between libraries."""
import os
import re
import subprocess
import sys

ALLOWED = {
    "core": set(),
    "formats": {"core"},
    "import": {"core"},
    "maps": {"core"},
    "rain": {"core", "import"},
    "plot": {"core", "formats", "maps"},
    "run": {"core", "formats", "rain"},
    "ensemble": {"core", "formats", "import", "run"},
    "parallel": {"core"},
    "batch": {"core", "run"},
    "interactive": {"core", "maps"},
    "tool": {"core", "formats", "import", "rain", "maps", "plot", "run", "ensemble",
             "parallel"},
}

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
files = subprocess.run(["git", "ls-files", "*.h", "*.cpp"], capture_output=True, text=True,
                       check=True).stdout.split()
owner = {}  # header name -> library
for f in files:
    top = f.split("/")[0]
    if top in ALLOWED and f.endswith(".h"):
        owner.setdefault(os.path.basename(f), set()).add(top)

graph, faults = {}, []
for f in files:
    lib = f.split("/")[0]
    if lib not in ALLOWED:
        continue
    with open(f, encoding="utf-8") as fh:
        for n, line in enumerate(fh, 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            libs = owner.get(os.path.basename(m.group(1)), set())
            if lib in libs:
                continue
            for dep in libs:
                graph.setdefault(lib, set()).add(dep)
                if dep not in ALLOWED[lib]:
                    faults.append(f"{f}:{n}: {lib} includes {m.group(1)} of {dep}")

for lib in ALLOWED:
    print(f"{lib} -> {', '.join(sorted(graph.get(lib, []))) or 'nothing'}")
if faults:
    print("check-layers: includes that point up or sideways:", *faults, sep="\n  ", file=sys.stderr)
    sys.exit(1)
