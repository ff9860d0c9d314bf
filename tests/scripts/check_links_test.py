#!/usr/bin/env python3
"""The link check on scratch builds: two layers, each one small static library made with the
build's compiler and archiver, where a function of the early library is defined in the late one or
in the early one itself. The check must refuse the first with the line given here and pass the
second.

Usage: tests/scripts/check_links_test.py CASE CXX AR    (exit status 0 when the check does as the case says)
"""

import os
import subprocess
import sys
import tempfile

# The layering check's test lends its judgement of a run; nothing is cached beside it.
sys.dont_write_bytecode = True
from check_layers_test import judge  # noqa: E402

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECKER = os.path.join(CHECKOUT, "scripts", "check_links.py")
LAYERS = "v_early\nv_late\n"

# Each case: the sources of the early and the late layer's library, and the line the check must
# print (None: the check must pass).
CASES = {
    # The early library calls a function only the late one defines.
    "LinksOfLaterLayers": (
        "int Later();\nint Early() { return Later(); }\n",
        "int Later() { return 1; }\n",
        "libv_early.a (v_early) uses Later(), defined only by the later libv_late.a (v_late)"),
    # The definition moved down: the late library calls what the early one defines.
    "LinksOfEarlierLayers": (
        "int Later() { return 1; }\nint Early() { return Later(); }\n",
        "int Later();\nint Late() { return Later(); }\n",
        None),
}


def build_library(compiler, archiver, folder, layer, source):
    os.makedirs(folder, exist_ok=True)
    cpp = os.path.join(folder, f"{layer}.cpp")
    with open(cpp, "w", encoding="utf-8") as handle:
        handle.write(source)
    obj = os.path.join(folder, f"{layer}.o")
    subprocess.run([compiler, "-c", cpp, "-o", obj], check=True)
    subprocess.run([archiver, "qc", os.path.join(folder, f"lib{layer}.a"), obj], check=True)


def run(case, compiler, archiver):
    early, late, expected = CASES[case]
    with tempfile.TemporaryDirectory(prefix="links-") as scratch:
        # The layer files as the checkout has them: the framework's two layers, no application layer.
        os.makedirs(os.path.join(scratch, "v"))
        os.makedirs(os.path.join(scratch, "src"))
        with open(os.path.join(scratch, "v", "layers.txt"), "w", encoding="utf-8") as handle:
            handle.write(LAYERS)
        with open(os.path.join(scratch, "src", "layers.txt"), "w", encoding="utf-8") as handle:
            handle.write("# none\n")
        build = os.path.join(scratch, "build")
        build_library(compiler, archiver, os.path.join(build, "v", "v_early"), "v_early", early)
        build_library(compiler, archiver, os.path.join(build, "v", "v_late"), "v_late", late)
        result = subprocess.run([sys.executable, CHECKER, build, scratch], capture_output=True, text=True)
    return judge(case, result, expected, "links")


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {'|'.join(CASES)} CXX AR", file=sys.stderr)
        sys.exit(2)
    sys.exit(run(*sys.argv[1:]))
