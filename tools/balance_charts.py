#!/usr/bin/python3
"""Charts of balance runs (the runs.csv files `primeval --balance` writes).

    balance_charts.py --title TITLE --out DIR LABEL=runs.csv [LABEL=runs.csv ...]

Writes DIR/time-to-clear.png (box plots of the time to clear each wave, one box
per wave and label) and DIR/survival.png (the share of runs that cleared each
wave and every wave before it, one line per label).
"""
import argparse
import csv
import os
import sys

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit("balance_charts.py: matplotlib is not installed (Debian package python3-matplotlib)")

COLOURS = ["#d9822b", "#3b7dd8", "#2e9d5b", "#b04fb0", "#888888"]


def read_runs(path):
    runs = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            seed = int(row["seed"])
            runs.setdefault(seed, {})[int(row["wave"])] = (row["cleared"] == "1", float(row["time_to_clear"]))
    return runs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--title", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("sets", nargs="+", metavar="LABEL=CSV")
    args = ap.parse_args()
    sets = []
    for s in args.sets:
        label, sep, path = s.partition("=")
        if not sep or not label or not path:
            sys.exit(f"balance_charts.py: '{s}' is not LABEL=CSV")
        sets.append((label, read_runs(path)))
    waves = sorted({w for _, runs in sets for r in runs.values() for w in r})
    if not waves:
        sys.exit("balance_charts.py: no rows")
    os.makedirs(args.out, exist_ok=True)

    # Time to clear: one box per wave per label, side by side.
    fig, ax = plt.subplots(figsize=(8, 4.2), dpi=110)
    width = 0.8 / len(sets)
    for i, (label, runs) in enumerate(sets):
        data = [[r[w][1] for r in runs.values() if w in r and r[w][0]] for w in waves]
        positions = [w + (i - (len(sets) - 1) / 2) * width for w in waves]
        kept = [(p, d) for p, d in zip(positions, data) if d]
        if not kept:
            continue
        colour = COLOURS[i % len(COLOURS)]
        ax.boxplot([d for _, d in kept], positions=[p for p, _ in kept], widths=width * 0.85, patch_artist=True,
                   boxprops={"facecolor": colour, "alpha": 0.55}, medianprops={"color": "black"},
                   flierprops={"markersize": 3})
        ax.plot([], [], color=colour, linewidth=8, alpha=0.55, label=label)
    ax.set_xticks(waves)
    ax.set_xticklabels([str(w) for w in waves])
    ax.set_xlabel("wave")
    ax.set_ylabel("time to clear (game seconds)")
    ax.set_title(f"{args.title}: time to clear each wave")
    ax.grid(axis="y", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(args.out, "time-to-clear.png"))
    plt.close(fig)

    # Survival: the share of runs that cleared the wave and every one before it.
    fig, ax = plt.subplots(figsize=(8, 4.2), dpi=110)
    for i, (label, runs) in enumerate(sets):
        shares = []
        for w in waves:
            alive = sum(1 for r in runs.values() if all(v in r and r[v][0] for v in waves if v <= w))
            shares.append(100.0 * alive / len(runs))
        ax.plot(waves, shares, marker="o", color=COLOURS[i % len(COLOURS)], label=f"{label} ({len(runs)} runs)")
    ax.set_xticks(waves)
    ax.set_ylim(-3, 103)
    ax.set_xlabel("wave")
    ax.set_ylabel("runs still going (%)")
    ax.set_title(f"{args.title}: survival by wave")
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(os.path.join(args.out, "survival.png"))
    plt.close(fig)


if __name__ == "__main__":
    main()
