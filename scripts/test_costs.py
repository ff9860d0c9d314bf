#!/usr/bin/env python3
"""Writes tests/test_costs.txt, the seconds each CTest test took, from the logs of runs of
scripts/test.sh (CTest's lines "Test #N: NAME .... Passed 12.34 sec"). CTest starts the costliest
test first; the table gives that order to every run, also a fresh clone's, which has no times of its
own (cmake/SondrellTestCosts.cmake reads it). Give it the log of a run pinned to two cores, the
machine the table is for, and perhaps older logs for tests that one does not name:

    taskset -c 0,1 bash .ci/run 2>&1 | tee run.log
    python3 scripts/test_costs.py run.log

A test takes its time from the first line that names it, in the order the logs are given: in a log
of scripts/test.sh that is the first phase that ran it (a suite runs again under ThreadSanitizer,
slower, but the phase of the sanitized build has the most tests to order).
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "tests", "test_costs.txt")
HEADER = """\
# The seconds each CTest test took in a run pinned to two busy cores: CTest starts the costliest test
# first, so that a long one does not end a parallel run alone on one core. Written by
# scripts/test_costs.py; a test the table does not list counts a second per test of its suite.
"""
LINE = re.compile(r"Test +#\d+: (\S+) \.+[^\n]*?([0-9.]+) sec")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("logs", nargs="+", help="logs of runs of scripts/test.sh or of ctest")
    arguments = parser.parse_args()
    table = {}
    for path in arguments.logs:
        with open(path, encoding="utf-8", errors="replace") as log:
            for line in log:
                found = LINE.search(line)
                if found and found.group(1) not in table:
                    table[found.group(1)] = max(1, round(float(found.group(2))))
    if not table:
        sys.exit("no test times in " + ", ".join(arguments.logs))
    with open(TABLE, "w", encoding="utf-8") as out:
        out.write(HEADER)
        for name in sorted(table):
            out.write(f"{name} {table[name]}\n")


if __name__ == "__main__":
    main()
