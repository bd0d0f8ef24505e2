#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs benchmark programs in interleaved rounds and prints each figure as a range.

Every round runs every program once, in turn; inside a program the repetitions of its benchmarks
run in random order (Google Benchmark's random interleaving). A figure is the median of a round's
repetitions, and the table gives the lowest and highest of those medians over the rounds, with
the machine's load average while they ran. A ratio (--ratio A:B, two benchmark names) is taken
within each round, and given as the range of those.

    bench/figures.py [--rounds 3] [--repetitions 3] [--build build/default]
                     [--ratio A:B]... PROGRAM...
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def run_round(binary, repetitions, out):
    load_before = os.getloadavg()[0]
    subprocess.run(
        [binary, f"--benchmark_repetitions={repetitions}",
         "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=true",
         "--benchmark_out_format=json", f"--benchmark_out={out}"],
        check=True, stdout=subprocess.DEVNULL)
    load_after = os.getloadavg()[0]
    with open(out) as f:
        report = json.load(f)
    medians = {}
    for entry in report["benchmarks"]:
        # One repetition gives no aggregates: its own run stands for the median.
        if entry.get("aggregate_name") == "median" or repetitions == 1:
            medians[entry["run_name"]] = entry
    return medians, (load_before, load_after)


def rate(entry):
    for key, unit in (("bytes_per_second", "B/s"), ("items_per_second", "/s")):
        if key in entry:
            return entry[key], unit
    return None, None


def scaled(value, unit):
    for factor, prefix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if value >= factor:
            return f"{value / factor:.3g} {prefix}{unit}"
    return f"{value:.3g} {unit}"


def seconds(entry):
    return entry["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]


def duration(value, unit):
    seconds = value * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit]
    for factor, name in ((1.0, "s"), (1e-3, "ms"), (1e-6, "us")):
        if seconds >= factor:
            return f"{seconds / factor:.3g} {name}"
    return f"{seconds / 1e-9:.3g} ns"


def declared(binary):
    listed = subprocess.run([binary, "--benchmark_list_tests=true"], check=True,
                            capture_output=True, text=True).stdout.split()
    return {name: i for i, name in enumerate(listed)}


def span(values, fmt):
    low, high = min(values), max(values)
    return fmt(low) if fmt(low) == fmt(high) else f"{fmt(low)} - {fmt(high)}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--ratio", action="append", default=[],
                        help="A:B, the time of benchmark A over that of B (B's name begins with BM_), "
                             "round by round")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()

    results = {p: [] for p in args.programs}
    loads = []
    with tempfile.TemporaryDirectory() as scratch:
        for round_number in range(args.rounds):
            for program in args.programs:
                binary = os.path.join(args.build, "bin", program)
                out = os.path.join(scratch, f"{program}-{round_number}.json")
                print(f"round {round_number + 1}: {program}", file=sys.stderr)
                medians, load = run_round(binary, args.repetitions, out)
                results[program].append(medians)
                loads.extend(load)

    print(f"load average (1 min) while the rounds ran: {min(loads):.1f} to {max(loads):.1f} "
          f"on {os.cpu_count()} CPUs; {args.rounds} rounds, {args.repetitions} repetitions each")
    for program in args.programs:
        print(f"\n{program}\n")
        print("| benchmark | time | rate | label |")
        print("|---|---|---|---|")
        rounds = results[program]
        order = declared(os.path.join(args.build, "bin", program))
        for name in sorted(rounds[0], key=lambda n: order.get(n, len(order))):
            first = rounds[0][name]
            entries = [r[name] for r in rounds if name in r]
            unit = first["time_unit"]
            times = span([e["real_time"] for e in entries], lambda v: duration(v, unit))
            value, rate_unit = rate(first)
            rates = span([rate(e)[0] for e in entries],
                         lambda v: scaled(v, rate_unit)) if value is not None else ""
            print(f"| {name} | {times} | {rates} | {first.get('label', '')} |")

    if args.ratio:
        print("\n| ratio | range over the rounds |")
        print("|---|---|")
    for pair in args.ratio:
        a, b = pair.split(":BM_", 1)  # names may hold ":" themselves
        b = "BM_" + b
        ratios = []
        for round_number in range(args.rounds):
            found = {}
            for program in args.programs:
                found.update(results[program][round_number])
            if a in found and b in found:
                ratios.append(seconds(found[a]) / seconds(found[b]))
        if ratios:
            print(f"| {a} / {b} | {span(ratios, lambda v: f'{v:.3g}')} |")


if __name__ == "__main__":
    main()
