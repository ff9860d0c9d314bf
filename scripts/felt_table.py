#!/usr/bin/env python3
"""Reads runs of the program benchmark of the editor as felt (main_bench, the BM_Felt_* and
BM_Floor_* cases of benchmarks/app/ZBEditorFelt_bench.cpp) and prints a table of medians over all
repetitions: every step on each large document beside its floor, the step's ratio to that floor,
and how the step and its floor grow from 5,000 to 10,000 controls, flat and nested; then the idle
cores of every document.

  felt_table.py RUN.json [RUN.json ...]

A run is the JSON output of the benchmark program (bench_compare.py run, or --benchmark_out with
--benchmark_out_format=json); several runs are read as one, so repetitions made in separate runs
count alike. A step whose result no frame showed (a negative counter) is left out of the median and
its cell says so when no repetition showed it.

Floors, each measured in the same run: opening against reading the document file; the settled
canvas against reading and one frame of the whole canvas; quitting (a first run's, with no settings
of an earlier run, and the next run's) against saving the document; the
actions in the editor against that frame, and where the editor has a model-level action of its own
(select all, the range, the cut, the paste and its undo) against the frame and that action
together. The switch to play mode draws the whole document once in play mode: it is compared with one play-mode
frame that does so (the play frame floor), and in a second row, as before, with the editor's frame.
"""

import json
import statistics
import sys

SIZES = [1000, 5000, 10000]
LAYOUTS = ["flat", "nested"]
READ = ("BM_Floor_ReadAndSaveDocument", "read_s")
SAVE = ("BM_Floor_ReadAndSaveDocument", "save_s")
FRAME = ("BM_Felt_Input", "frame_floor_s")
PLAY_FRAME = ("BM_Felt_Input", "play_frame_floor_s")

# (row title, the step's case and counter, the floor's parts)
STEPS = [
    ("open: the load line", ("BM_Felt_OpenAndQuit", "open_s"), [READ]),
    ("canvas settled, from start", ("BM_Felt_Input", "canvas_settled_s"), [READ, FRAME]),
    ("frame floor", FRAME, []),
    ("tree scrolled one page", ("BM_Felt_Input", "tree_page_s"), [FRAME]),
    ("select all", ("BM_Felt_Input", "select_all_s"), [FRAME, ("BM_Floor_Editing", "select_all_s")]),
    ("shift-click range", ("BM_Felt_Input", "range_s"), [FRAME, ("BM_Floor_Editing", "range_s")]),
    ("drag: first move past the threshold", ("BM_Felt_Input", "drag_start_s"), [FRAME]),
    ("drag one control", ("BM_Felt_Input", "drag_s"), [FRAME]),
    ("drag: the release", ("BM_Felt_Input", "drop_s"), [FRAME]),
    ("play frame floor", PLAY_FRAME, []),
    ("Ctrl+E to play mode", ("BM_Felt_Input", "play_s"), [PLAY_FRAME]),
    ("  the same, vs the editor frame", ("BM_Felt_Input", "play_s"), [FRAME]),
    ("  its first changed frame", ("BM_Felt_Input", "play_first_s"), [FRAME]),
    ("Ctrl+E back", ("BM_Felt_Input", "back_s"), [FRAME]),
    ("cut everything", ("BM_Felt_Input", "cut_s"), [FRAME, ("BM_Floor_Editing", "cut_s")]),
    ("paste everything", ("BM_Felt_Input", "paste_s"), [FRAME, ("BM_Floor_Editing", "paste_s")]),
    ("undo of the paste", ("BM_Felt_Input", "undo_paste_s"), [FRAME, ("BM_Floor_Editing", "undo_paste_s")]),
    ("quit, first run", ("BM_Felt_OpenAndQuit", "first_quit_s"), [SAVE]),
    ("quit", ("BM_Felt_OpenAndQuit", "quit_s"), [SAVE]),
]
# The documents of a few controls, whose open and quit are shown apart.
SMALL = ["empty", "pager", "pagers"]


def read_runs(paths):
    """{(case, document, mode): {counter: [values]}} from the runs' repetitions."""
    samples = {}
    for path in paths:
        try:
            with open(path) as f:
                benchmarks = json.load(f)["benchmarks"]
        except (OSError, ValueError, KeyError) as error:
            sys.exit(f"{path}: not a finished run of a benchmark program ({error})")
        for b in benchmarks:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            words = b.get("label", "").split()
            if not words:
                continue
            case = b["run_name"].split("/")[0]
            mode = words[1] if case == "BM_Felt_Idle" and len(words) > 1 else ""
            counters = samples.setdefault((case, words[0], mode), {})
            for name, value in b.items():
                if name.endswith("_s") or name.endswith("_cores"):
                    counters.setdefault(name, []).append(value)
    return samples


def median(samples, case, document, counter, mode=""):
    """The median of the counter's shown values, None when it has none, -1 when none was shown."""
    values = samples.get((case, document, mode), {}).get(counter)
    if not values:
        return None
    shown = [v for v in values if v >= 0]
    return statistics.median(shown) if shown else -1.0


def floor_of(samples, document, parts):
    total = 0.0
    for case, counter in parts:
        value = median(samples, case, document, counter)
        if value is None or value < 0:
            return None
        total += value
    return total


def cell(value, floor):
    if value is None:
        return "-"
    if value < 0:
        return "no frame"
    text = f"{value:.3f}"
    if floor:
        text += f" ({value / floor:.1f}x)"
    return text


def growth(samples, layout, step, parts):
    """The step's growth from 5,000 to 10,000 and its floor's, as text."""
    case, counter = step
    small, large = f"{layout}_5000", f"{layout}_10000"
    a, b = median(samples, case, small, counter), median(samples, case, large, counter)
    text = f"{b / a:.2f}x" if a and b and a > 0 and b > 0 else "-"
    if parts:
        fa, fb = floor_of(samples, small, parts), floor_of(samples, large, parts)
        text += f" / {fb / fa:.2f}x" if fa and fb else " / -"
    return text


def print_table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    samples = read_runs(sys.argv[1:])
    documents = [f"{layout}_{size}" for size in SIZES for layout in LAYOUTS]
    print("Seconds, medians of every repetition; (n x) is the step over its floor; growth is 5,000 to 10,000:")
    print("the step's / its floor's.\n")
    header = ["step"] + documents + [f"growth {layout}" for layout in LAYOUTS]
    rows = []
    for title, step, parts in STEPS:
        row = [title]
        for document in documents:
            row.append(cell(median(samples, step[0], document, step[1]), floor_of(samples, document, parts)))
        for layout in LAYOUTS:
            row.append(growth(samples, layout, step, parts))
        rows.append(row)
    for title, parts in [("floor: read", [READ]), ("floor: save", [SAVE])]:
        rows.append([title] + [cell(floor_of(samples, d, parts), None) for d in documents] + ["", ""])
    print_table(header, rows)

    small = [d for d in SMALL if ("BM_Felt_OpenAndQuit", d, "") in samples]
    if small:
        print("\nThe small documents: opening, quitting (first run and next run) and their floors:\n")
        rows = []
        for title, step, parts in [s for s in STEPS if s[1][0] == "BM_Felt_OpenAndQuit"]:
            rows.append([title] + [cell(median(samples, step[0], d, step[1]), floor_of(samples, d, parts)) for d in small])
        for title, parts in [("floor: read", [READ]), ("floor: save", [SAVE])]:
            rows.append([title] + [cell(floor_of(samples, d, parts), None) for d in small])
        print_table(["step"] + small, rows)

    idle = sorted({(d, m) for (c, d, m) in samples if c == "BM_Felt_Idle"})
    if idle:
        print("\nIdle: the process's cores over the idle seconds (and its main thread's), medians:\n")
        rows = []
        for document in dict.fromkeys(d for d, _ in idle):
            row = [document]
            for mode in ["editor", "play"]:
                process = median(samples, "BM_Felt_Idle", document, "process_cores", mode)
                main_thread = median(samples, "BM_Felt_Idle", document, "main_thread_cores", mode)
                row.append("-" if process is None else f"{process:.3f} ({main_thread:.3f})")
            rows.append(row)
        print_table(["document", "editor", "play"], rows)
        for path, where in [("canvas", "across the canvas"), ("side", "across the side panel")]:
            print(f"\nThe pointer moving {where} (in play mode, the document there), cores (main thread), medians:\n")
            rows = []
            for document in dict.fromkeys(d for d, _ in idle):
                row = [document]
                for mode in ["editor", "play"]:
                    process = median(samples, "BM_Felt_Idle", document, f"hover_{path}_cores", mode)
                    main_thread = median(samples, "BM_Felt_Idle", document, f"hover_{path}_main_thread_cores", mode)
                    row.append("-" if process is None else f"{process:.3f} ({main_thread:.3f})")
                rows.append(row)
            print_table(["document", "editor", "play"], rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
