#!/usr/bin/env python3
"""Runs a benchmark program with repetitions and compares the run with the program's baseline
under benchmarks/baselines/, or two arms of one run, with Google Benchmark's compare.py (Debian
libbenchmark-tools), which prints the medians, their spread and the Mann-Whitney U test's verdict.

  bench_compare.py run PROGRAM OUT.json [--filter REGEX]     run only
  bench_compare.py baseline PROGRAM [--filter REGEX]         run and keep as the baseline
  bench_compare.py compare PROGRAM|RUN.json [--filter REGEX] run (or take a run) and compare
                                                             with the baseline
  bench_compare.py arms RUN.json FILTER_A FILTER_B           compare two arms of one run
  bench_compare.py ratio RUN.json NAME FLOOR                 the median of NAME over the median
                                                             of FLOOR, both from one run

A run repeats every benchmark at least nine times, in random interleaved order so that a change
of the machine's load falls on all of them alike, and keeps every repetition (the U test needs
them). Baselines are named after the program: benchmarks/baselines/<program>.json. They are
measured on one machine and compare only with runs on that machine.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINES = os.path.join(ROOT, "benchmarks", "baselines")
COMPARE = "/usr/share/benchmark/compare.py"
# compare.py needs scipy, which the system's Python has (python3-scipy).
PYTHON = "/usr/bin/python3"
REPETITIONS = 9


def run(program, out, bench_filter, repetitions):
    argv = [
        program,
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_report_aggregates_only=false",
        "--benchmark_enable_random_interleaving=true",
        "--benchmark_out_format=json",
        f"--benchmark_out={out}",
    ]
    if bench_filter:
        argv.append(f"--benchmark_filter={bench_filter}")
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def compare(argv):
    if not os.path.exists(COMPARE):
        sys.exit(f"{COMPARE} is missing: install libbenchmark-tools (scripts/setup.sh)")
    return subprocess.run([PYTHON, COMPARE, "--no-color"] + argv).returncode


def baseline_of(program):
    name = os.path.basename(program)
    if name.endswith(".json"):
        name = name[: -len(".json")]
    return os.path.join(BASELINES, name + ".json")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["run", "baseline", "compare", "arms", "ratio"])
    parser.add_argument("subject", help="a benchmark program, or a run's JSON file")
    parser.add_argument("rest", nargs="*")
    parser.add_argument("--filter", default="")
    parser.add_argument("--repetitions", type=int, default=REPETITIONS)
    args = parser.parse_args()
    if args.repetitions < REPETITIONS:
        sys.exit(f"at least {REPETITIONS} repetitions")

    if args.mode == "run":
        if len(args.rest) != 1:
            sys.exit("run PROGRAM OUT.json")
        run(args.subject, args.rest[0], args.filter, args.repetitions)
        return 0
    if args.mode == "baseline":
        os.makedirs(BASELINES, exist_ok=True)
        target = baseline_of(args.subject)
        run(args.subject, target, args.filter, args.repetitions)
        print(f"baseline written: {os.path.relpath(target, ROOT)}")
        return 0
    if args.mode == "arms":
        if len(args.rest) != 2:
            sys.exit("arms RUN.json FILTER_A FILTER_B")
        return compare(["filters", args.subject, args.rest[0], args.rest[1]])

    if args.mode == "ratio":
        if len(args.rest) != 2:
            sys.exit("ratio RUN.json NAME FLOOR")
        with open(args.subject) as f:
            medians = {
                b["run_name"]: b["real_time"]
                for b in json.load(f)["benchmarks"]
                if b.get("aggregate_name") == "median"
            }
        name, floor = args.rest
        if name not in medians or floor not in medians:
            sys.exit(f"no median of {name} or {floor} in {args.subject}")
        print(f"{name}: {medians[name]:.0f}, {floor}: {medians[floor]:.0f} (medians), "
              f"ratio {medians[name] / medians[floor]:.2f}")
        return 0

    baseline = baseline_of(args.subject)
    if not os.path.exists(baseline):
        sys.exit(f"no baseline {os.path.relpath(baseline, ROOT)}: make one with 'baseline'")
    if args.subject.endswith(".json"):
        return compare(["benchmarks", baseline, args.subject])
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "run.json")
        run(args.subject, out, args.filter, args.repetitions)
        return compare(["benchmarks", baseline, out])


if __name__ == "__main__":
    sys.exit(main())
