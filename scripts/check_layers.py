#!/usr/bin/env python3
"""Lists the folders each application folder includes and fails on an include against the layering.

The folders of src/ form layers, lowest first; a folder may include only folders before it (and
itself) and the framework under v/. Tests under tests/src/<folder>/ follow the same rule, and no
source under src/ includes anything from tests/. Platform back ends (v/native/) are private to the
framework: only the composition root (shell) includes them.

Usage: scripts/check_layers.py [checkout]    (exit status 1 on a violation)
"""

import os
import re
import sys

LAYERS = ["lua", "model", "connections", "routing", "document", "scriptapi", "files", "surface",
          "editor", "panels", "views", "network", "mcp", "shell"]
RANK = {name: index for index, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def sources(root):
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def layer_of(relative):
    """The layer a path below src/ or tests/src/ belongs to, or None."""
    parts = relative.split(os.sep)
    return parts[0] if parts and parts[0] in RANK else None


def check(checkout):
    problems = []
    uses = {}
    for base, label in ((os.path.join(checkout, "src"), "src"), (os.path.join(checkout, "tests", "src"), "tests/src")):
        if not os.path.isdir(base):
            continue
        for path in sources(base):
            relative = os.path.relpath(path, base)
            layer = layer_of(relative)
            shown = os.path.join(label, relative)
            if layer is None:
                if label == "src" and os.sep in relative:
                    problems.append(f"{shown}: folder is not a known layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            for target in INCLUDE.findall(text):
                head = target.split("/")[0]
                uses.setdefault((label, layer), set()).add(head)
                if label == "src" and (target.startswith("tests/") or target.endswith("_testutil.h")):
                    problems.append(f"{shown}: includes test code \"{target}\"")
                elif target.startswith("v/native/") and not (label == "src" and layer == "shell") and label == "src":
                    problems.append(f"{shown}: includes the platform back end \"{target}\"")
                elif head in RANK and RANK[head] > RANK[layer]:
                    problems.append(f"{shown}: {layer} includes the later folder \"{target}\"")
    for (label, layer) in sorted(uses, key=lambda key: (key[0], RANK[key[1]])):
        heads = sorted(uses[(label, layer)], key=lambda head: (RANK.get(head, -1), head))
        print(f"{label}/{layer}: {' '.join(heads)}")
    return problems


def main():
    checkout = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(os.path.abspath(checkout))
    for problem in problems:
        print(f"layering: {problem}", file=sys.stderr)
    if problems:
        print(f"layering: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print("layering: no include points to a later folder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
