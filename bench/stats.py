#!/usr/bin/env python3
"""Medians for bench/run.sh.

    stats.py hyperfine FILE...   pools the run times of each command over the
                                 --export-json files of several hyperfine
                                 rounds; prints: name median-seconds runs
    stats.py pty FILE            FILE holds lines "label {json of pty_run.py}";
                                 prints per label: label median-mark-seconds
                                 median-total-seconds min-bytes max-bytes runs
                                 (a mark never seen prints as "none")
"""
import json
import statistics
import sys


def hyperfine(files):
    times = {}
    for name in files:
        with open(name) as f:
            for result in json.load(f)["results"]:
                times.setdefault(result["command"], []).extend(result["times"])
    for command, values in times.items():
        print(f"{command}\t{statistics.median(values):.6f}\t{len(values)}")


def pty(name):
    runs = {}
    with open(name) as f:
        for line in f:
            label, _, text = line.partition(" ")
            if text.strip():
                runs.setdefault(label, []).append(json.loads(text))
    for label, results in runs.items():
        bad = [r for r in results if r["status"] != 0]
        if bad:
            sys.exit(f"stats.py: {label}: a run ended with status {bad[0]['status']}")
        marks = [r["mark_seconds"] for r in results if r["mark_seconds"] is not None]
        mark = f"{statistics.median(marks):.6f}" if len(marks) == len(results) else "none"
        total = statistics.median(r["total_seconds"] for r in results)
        sizes = [r["bytes"] for r in results]
        print(f"{label}\t{mark}\t{total:.6f}\t{min(sizes)}\t{max(sizes)}\t{len(results)}")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("hyperfine", "pty"):
        sys.exit(__doc__)
    if sys.argv[1] == "hyperfine":
        hyperfine(sys.argv[2:])
    else:
        pty(sys.argv[2])


if __name__ == "__main__":
    main()
