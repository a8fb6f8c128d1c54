#!/usr/bin/env python3
"""Benchmarks of the Python package, as ratios of one run, one JSON line each:

    {"name": str, "runs": [float, ...], "goal": str | null, "better": "lower" | "higher", "threshold": float | null}

- compute over 1,000,000 bars against the module's own full-history benchmark
  (wvad_bench BM_FullHistory/1000000): the binding's overhead, goal <= 1.10;
- compute against the pandas alternative a user would write (rolling sum and
  rolling mean over the same arrays);
- one Stream tick on a 1,000,000-bar history against recomputing that pandas
  alternative over the 1,000,000 bars.

Run it with a Python that has wvad installed (scripts/test-python leaves one in
build/python/venv):

    build/python/venv/bin/python python/bench/bench_python.py [--wvad-bench PATH] [--runs N]

The timings behind each ratio go to standard error.
"""
from __future__ import annotations

import argparse
import io
import json
import os
import subprocess
import sys
import time
from pathlib import Path
from typing import Callable, Dict, List

import numpy as np
import pandas as pd

import wvad

BARS = 1_000_000
SUM_LENGTH, AVG_LENGTH = 24, 6  # the module's defaults
# bench/report names its build in WVAD_BUILD_DIR.
BUILD_DIR = Path(os.environ.get("WVAD_BUILD_DIR", Path(__file__).resolve().parents[2] / "build" / "linux"))
DEFAULT_BENCH = BUILD_DIR / "bin" / "wvad_bench"


def synthetic_bars(count: int, seed: int = 20100101) -> Dict[str, np.ndarray]:
    """The project's seeded daily series (testing/bars.h), as wvad_make_bars writes it."""
    made = subprocess.run([str(BUILD_DIR / "bin" / "wvad_make_bars"), "--daily", str(count), "-", str(seed)],
                          check=True, capture_output=True)
    table = pd.read_csv(io.BytesIO(made.stdout), float_precision="round_trip")
    return {field: table[field.capitalize()].to_numpy(dtype=np.float64) for field in
            ("open", "high", "low", "close", "volume")}


def pandas_wvad(bars: Dict[str, np.ndarray]) -> pd.DataFrame:
    """What a user would write with pandas: the bar term, a rolling sum, a rolling mean."""
    span = bars["high"] - bars["low"]
    term = np.where(span > 0, (bars["close"] - bars["open"]) / np.where(span > 0, span, 1.0) * bars["volume"], 0.0)
    line = pd.Series(term).rolling(SUM_LENGTH, min_periods=1).sum() / 1000.0
    return pd.DataFrame({"wvad": line, "wvad_avg": line.rolling(AVG_LENGTH, min_periods=1).mean()})


# Each side of a ratio is the best of three timings: on a shared machine the
# other load only ever adds time.
REPEAT = 3


def seconds(work: Callable[[], object]) -> float:
    """The best of REPEAT timings of `work`, in seconds."""
    timings = []
    for _ in range(REPEAT):
        start = time.perf_counter()
        work()
        timings.append(time.perf_counter() - start)
    return min(timings)


def module_full_history(program: Path) -> float:
    """BM_FullHistory/1000000's best real time per call in one wvad_bench run, in seconds."""
    done = subprocess.run([str(program), "--benchmark_filter=BM_FullHistory/1000000$", "--benchmark_format=json",
                           f"--benchmark_repetitions={REPEAT}"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    return min(run["real_time"] for run in runs) * scale


def stream_tick(stream: wvad.Stream, bars: Dict[str, np.ndarray], ticks: int) -> float:
    """Seconds per update of the forming bar, its close moving."""
    last = {field: float(values[-1]) for field, values in bars.items()}
    start = time.perf_counter()
    for tick in range(ticks):
        stream.update(last["open"], last["high"], last["low"], last["close"] + 0.01 * (tick % 7), last["volume"])
    return (time.perf_counter() - start) / ticks


def line(name: str, runs: List[float], goal: str | None = None, threshold: float | None = None) -> None:
    print(json.dumps({"name": name, "runs": runs, "goal": goal, "better": "lower", "threshold": threshold}),
          flush=True)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wvad-bench", type=Path, default=DEFAULT_BENCH, help="wvad_bench of the linux build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not args.wvad_bench.is_file():
        sys.exit(f"bench_python: no wvad_bench at {args.wvad_bench} (build the linux preset or pass --wvad-bench)")

    bars = synthetic_bars(BARS)
    columns = list(bars.values())
    wvad.compute(*columns, engine="module")  # the module loaded and the allocator warm
    wvad.compute(*columns)
    log = lambda text: print(f"bench_python: {text}", file=sys.stderr, flush=True)  # noqa: E731

    overhead, module_against_pandas, kernel_against_pandas = [], [], []
    for _ in range(args.runs):
        module = module_full_history(args.wvad_bench)
        through_module = seconds(lambda: wvad.compute(*columns, engine="module"))
        through_kernel = seconds(lambda: wvad.compute(*columns))
        theirs = seconds(lambda: pandas_wvad(bars))
        log(f"compute {through_kernel * 1e3:.1f} ms (engine module {through_module * 1e3:.1f} ms), "
            f"module full history {module * 1e3:.1f} ms, pandas {theirs * 1e3:.1f} ms")
        overhead.append(through_module / module)
        module_against_pandas.append(through_module / theirs)
        kernel_against_pandas.append(through_kernel / theirs)
    line("python compute, engine module / module full history, 1M bars", overhead, "<= 1.10", 1.10)
    line("python compute, engine module / pandas rolling, 1M bars", module_against_pandas)
    line("python compute (array kernel) / pandas rolling, 1M bars", kernel_against_pandas, "<= 0.125", 0.125)

    stream = wvad.Stream._restore(None, None, np.column_stack(columns), engine="arrays")
    ticks = []
    for _ in range(args.runs):
        tick = stream_tick(stream, bars, 2000)
        recompute = seconds(lambda: pandas_wvad(bars))
        log(f"Stream tick {tick * 1e6:.2f} us, pandas recompute {recompute * 1e3:.1f} ms")
        ticks.append(tick / recompute)
    line("python Stream tick / pandas recompute, 1M bars", ticks)


if __name__ == "__main__":
    main()
