#!/usr/bin/env python3
"""Fails when a library of ours uses a symbol that only a later layer's library defines.

The include check reads sources and cannot see a function declared in an early layer and defined
in a later one; the built libraries show it: each library's undefined symbols are compared with the
symbols the libraries of its own and earlier layers define (v/layers.txt, then src/layers.txt).
Weak symbols (inline functions, templates, vtables made wherever they are used) count for nobody.

Usage: scripts/check_links.py BUILD_DIR [CHECKOUT]    (exit status 1 on a violation)

CHECKOUT is the tree whose layer files name the layers; this script's own by default.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import FRAMEWORK_LAYER_FILE, LAYER_FILE, read_layers, report  # noqa: E402

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
STRONG = set("TDBRGS")


def libraries(build, checkout):
    """Each layer's static libraries, lowest layer first: a framework layer's are the archives in
    its build folder or named after it, an application layer's its libzb_<layer>.a."""
    archives = {}
    for folder, _, files in os.walk(build):
        if "_deps" in folder or "CMakeFiles" in folder:
            continue
        for name in files:
            if name.startswith("lib") and name.endswith(".a"):
                archives.setdefault(name[3:-2], os.path.join(folder, name))
    ordered = []
    for layer in read_layers(checkout, FRAMEWORK_LAYER_FILE, r"v_[a-z0-9_]+"):
        folder = os.path.join(build, "v", layer)
        found = sorted(path for stem, path in archives.items()
                       if os.path.dirname(path) == folder or stem in (layer, layer + "_archive"))
        ordered.append((layer, found))
    for layer in read_layers(checkout, LAYER_FILE):
        ordered.append((f"zb_{layer}", [archives[f"zb_{layer}"]] if f"zb_{layer}" in archives else []))
    return ordered


def symbols(archive):
    """(defined strongly, undefined) mangled names of an archive."""
    listing = subprocess.run(["nm", "-P", "-g", archive], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in STRONG:
            defined.add(name)
    return defined, undefined


def demangle(names):
    return subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.split("\n")


def check(build, checkout):
    layers = libraries(build, checkout)
    problems = []
    missing = [layer for layer, found in layers if not found]
    if missing:
        return [f"no library built for {', '.join(missing)} in {build}"]
    tables = [(layer, [(path, *symbols(path)) for path in found]) for layer, found in layers]
    definer = {}
    for position, (layer, found) in enumerate(tables):
        for path, defined, _ in found:
            for name in defined:
                definer.setdefault(name, (position, layer, os.path.basename(path)))
    for position, (layer, found) in enumerate(tables):
        for path, defined, undefined in found:
            late = sorted((name, definer[name]) for name in undefined - defined
                          if name in definer and definer[name][0] > position)
            for (name, (_, later, archive)), shown in zip(late, demangle([name for name, _ in late])):
                problems.append(f"{os.path.basename(path)} ({layer}) uses {shown}, defined only by the "
                                f"later {archive} ({later})")
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    checkout = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else CHECKOUT
    problems = check(os.path.abspath(sys.argv[1]), checkout)
    return report("links", problems, "the layers' links", "no library uses what only a later layer defines")


if __name__ == "__main__":
    sys.exit(main())
