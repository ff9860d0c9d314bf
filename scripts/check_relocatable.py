#!/usr/bin/env python3
"""Checks that the build's compiles are the same whichever path the checkout lies at.

Usage: check_relocatable.py BUILD_DIR

ccache (scripts/test.sh sets its base folder to the checkout) counts paths below the checkout
relative to it only where an argument is known to take a path: -I, -isystem, -include, -o, -MF, the
source file. Any other argument that names the checkout or the build folder (a compile definition
holding a path, a path passed on through -Xclang) keeps a clone at another path from every cache
entry of the objects it is on. With debug information ccache also counts the working folder, unless
the file prefix maps name it. So every compile of the build must:
  - map the build folder and the checkout in its file prefix maps, and
  - name neither of them in any other argument,
except the files that hold such paths on purpose (the programs' generated path files, see
sondrell_build_paths) and the compiles that make precompiled headers (which are made per checkout).
A stub that embeds files through the assembler (.incbin) must bypass the cache (SONDRELL_UNCACHED):
the embedded files are in no depfile. A precompiled header holds the paths it was made from; where the build goes through ccache, each
made header must have the checksum beside it that leaves them out (scripts/ccache_launcher.sh).
Each compile or header that breaks this is printed; the exit status is 1 if any does.
"""

import json
import os
import re
import shlex
import sys

# Options whose value ccache reads as a path, as "-Ipath" or "-I path".
PATH_OPTIONS = ("-I", "-isystem", "-iquote", "-idirafter", "-include", "-o", "-MF", "-c")


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"^" + re.escape(name) + r":[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                return match.group(1)
    return None


def embeds(path):
    """Whether the source embeds files through the assembler, which no depfile lists."""
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            return ".incbin" in source.read()
    except OSError:
        return False


def check(build):
    build = os.path.realpath(build)
    source = os.path.realpath(cache_value(build, "CMAKE_HOME_DIRECTORY"))
    relative = os.path.relpath(source, build)
    wanted_maps = {f"-ffile-prefix-map={build}=.", f"-ffile-prefix-map={source}={relative}"}
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        entries = json.load(commands)
    faults = []
    checked = 0
    headers = []
    for entry in entries:
        path = entry["file"]
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if "-emit-pch" in args and "-o" in args[:-1]:
            headers.append(os.path.join(entry["directory"], args[args.index("-o") + 1]))
        if "-DSONDRELL_UNCACHED" not in args and embeds(path):
            faults.append(f"{path}: embeds files by .incbin but goes through the compiler cache")
        if "-emit-pch" in args or re.search(r"_paths/[A-Za-z]+\.cpp$", path):
            continue
        checked += 1
        missing = wanted_maps - set(args)
        if missing:
            faults.append(f"{path}: no {' '.join(sorted(missing))}")
        skip_next = False
        for arg in args[1:]:
            if skip_next:
                skip_next = False
                continue
            if arg in PATH_OPTIONS:
                skip_next = True
                continue
            if arg == path or arg in wanted_maps or arg.startswith(("-I", "-isystem")):
                continue
            if build in arg or source in arg:
                faults.append(f"{path}: {arg}")
    # The headers the build makes; one left in the folder by an earlier configuration is not looked at.
    if cache_value(build, "CCACHE_PROGRAM") not in (None, "", "CCACHE_PROGRAM-NOTFOUND"):
        for header in headers:
            checksum = header + ".sum"
            if not os.path.exists(header):
                continue
            if not os.path.exists(checksum) or os.path.getmtime(checksum) < os.path.getmtime(header):
                faults.append(f"{header}: no checksum made after it")
    for fault in faults:
        print(fault)
    print(f"{checked} compiles checked, {len(faults)} fault(s)")
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
