#!/usr/bin/env python3
"""Benchmarks of the Python package, as ratios of one run, one JSON line each:

    {"name": str, "runs": [float, ...], "goal": str | null, "better": "lower" | "higher", "threshold": float | null}

- compute over 1,000,000 bars against the module's own full-history benchmark
  (wvad_bench BM_FullHistory/1000000): the binding's overhead, goal <= 1.10;
- compute against the pandas alternative a user would write (rolling sum and
  rolling mean over the same arrays);
- compute against the numpy alternative a researcher would write (the term's
  cumulative sum less itself a window back, then the same for the average),
  goal <= 0.25 (compute at least 4 times faster);
- compute over 1,000,000 bars in milliseconds, and the kernel's call with
  the bar rules checked (High not below Low, no negative volume, as every
  front door refuses such bars) against the same call checking nothing,
  goal <= 1.15 (the check at most 15% of the call);
- compute's best of 9 calls in each of 10 fresh processes, the slowest
  process over the fastest, goal <= 1.5;
- compute(by=) over 200 symbols of 20,000 bars each against pandas'
  groupby().rolling() on the same arrays, goal <= 0.10 (at least 10 times
  faster). Not 2,000 symbols: pandas takes about 40 s a call over 40,000,000
  bars, 10 minutes for the five runs of three;
- wvad.dask.frame over 2,000 symbols of 20,000 bars in 16 partitions of
  NumPy files written beforehand (np.save, one partition of whole symbols a
  file each of symbol, date and prices, read by dd.from_map on the worker
  that evaluates it without copying, partitioned=True), each
  symbol's last values collected: a LocalCluster of 4 worker processes
  against the synchronous scheduler on the same graph, goal <= 0.40 (the
  cluster at least 2.5 times faster). NumPy files, not CSV: 40,000,000 rows
  of CSV take minutes to write and to parse, which would be the measure.
  Each side the best of three timings, as the other rows (see dask_runs);
- one Stream tick on a 1,000,000-bar history, in microseconds (goal <= 1 us),
  and against recomputing that pandas alternative over the 1,000,000 bars.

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
import tempfile
import time
import warnings
from pathlib import Path
from typing import Any, Callable, Dict, List

import numpy as np
import pandas as pd

import wvad
from wvad import _wvad

BARS = 1_000_000
SUM_LENGTH, AVG_LENGTH = 24, 6  # the module's defaults
BY_SYMBOLS, BY_BARS = 200, 20_000
DASK_SYMBOLS, DASK_BARS, DASK_FILES, DASK_WORKERS = 2_000, 20_000, 16, 4
# bench/report names its build in WVAD_BUILD_DIR.
BUILD_DIR = Path(os.environ.get("WVAD_BUILD_DIR", Path(__file__).resolve().parents[2] / "build" / "linux"))
DISTINCT_BARS = 2_000_000  # the distinct histories the Dask files repeat
PRICE_FIELDS = ("open", "high", "low", "close", "volume")
DEFAULT_BENCH = BUILD_DIR / "bin" / "wvad_bench"


def synthetic_bars(count: int, seed: int = 20100101) -> Dict[str, np.ndarray]:
    """The project's seeded daily series (testing/bars.h), as wvad_make_bars writes it."""
    made = subprocess.run([str(BUILD_DIR / "bin" / "wvad_make_bars"), "--daily", str(count), "-", str(seed)],
                          check=True, capture_output=True)
    table = pd.read_csv(io.BytesIO(made.stdout), float_precision="round_trip")
    return {field: table[field.capitalize()].to_numpy(dtype=np.float64) for field in PRICE_FIELDS}


def pandas_wvad(bars: Dict[str, np.ndarray]) -> pd.DataFrame:
    """What a user would write with pandas: the bar term, a rolling sum, a rolling mean."""
    span = bars["high"] - bars["low"]
    term = np.where(span > 0, (bars["close"] - bars["open"]) / np.where(span > 0, span, 1.0) * bars["volume"], 0.0)
    line = pd.Series(term).rolling(SUM_LENGTH, min_periods=1).sum() / 1000.0
    return pd.DataFrame({"wvad": line, "wvad_avg": line.rolling(AVG_LENGTH, min_periods=1).mean()})


def numpy_wvad(bars: Dict[str, np.ndarray]) -> Dict[str, np.ndarray]:
    """What a researcher would write with numpy: the bar term, then each
    window's sum as a cumulative sum less itself a window back."""
    span = bars["high"] - bars["low"]
    with np.errstate(invalid="ignore"):  # the series' NaN bars
        term = np.where(span > 0, (bars["close"] - bars["open"]) / np.where(span > 0, span, 1.0) * bars["volume"],
                        0.0)
    total = np.cumsum(term)
    line = (total - np.concatenate((np.zeros(SUM_LENGTH), total[:-SUM_LENGTH]))) / 1000.0
    total = np.cumsum(line)
    average = (total - np.concatenate((np.zeros(AVG_LENGTH), total[:-AVG_LENGTH]))) / AVG_LENGTH
    return {"wvad": line, "wvad_avg": average}


def pandas_wvad_by(bars: Dict[str, np.ndarray], codes: np.ndarray) -> pd.DataFrame:
    """The pandas code for many symbols: the term, groupby().rolling() sums and means."""
    span = bars["high"] - bars["low"]
    term = np.where(span > 0, (bars["close"] - bars["open"]) / np.where(span > 0, span, 1.0) * bars["volume"], 0.0)
    table = pd.DataFrame({"symbol": codes, "term": term})
    line = table.groupby("symbol")["term"].rolling(SUM_LENGTH, min_periods=1).sum().droplevel(0) / 1000.0
    average = line.groupby(table["symbol"]).rolling(AVG_LENGTH, min_periods=1).mean().droplevel(0)
    return pd.DataFrame({"wvad": line, "wvad_avg": average})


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


PROCESSES = 10
# One process's best of 9 compute calls on the benchmark's bars, in ms.
_ONE_PROCESS = """
import time, numpy as np, wvad, sys
sys.path.insert(0, sys.argv[1])
from bench_python import synthetic_bars
columns = list(synthetic_bars(1_000_000).values())
best = float("inf")
for _ in range(9):
    start = time.perf_counter()
    wvad.compute(*columns)
    best = min(best, time.perf_counter() - start)
print(best * 1e3)
"""


def process_spread(processes: int) -> float:
    """The slowest over the fastest of `processes` fresh processes' best
    compute times: what a process's start (its heap, its pages, its threads)
    moves that repeating calls in one process hides."""
    bests = [float(subprocess.run([sys.executable, "-c", _ONE_PROCESS, str(Path(__file__).parent)],
                                  capture_output=True, text=True, check=True).stdout)
             for _ in range(processes)]
    return max(bests) / min(bests)


def module_full_history(program: Path) -> float:
    """BM_FullHistory/1000000's best real time per call in one wvad_bench run, in seconds."""
    done = subprocess.run([str(program), "--benchmark_filter=BM_FullHistory/1000000$", "--benchmark_format=json",
                           f"--benchmark_repetitions={REPEAT}"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True, text=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    return min(run["real_time"] for run in runs) * scale


def stream_tick(stream: wvad.Stream, bars: Dict[str, np.ndarray], ticks: int) -> float:
    """Seconds per update of the forming bar, its close moving over 7 prices
    made beforehand (the loop itself is in the measure)."""
    open, high, low, close, volume = (float(values[-1]) for values in bars.values())
    closes = [close + 0.01 * step for step in range(7)] * (ticks // 7 + 1)
    update = stream.update
    start = time.perf_counter()
    for moved in closes[:ticks]:
        update(open, high, low, moved, volume)
    return (time.perf_counter() - start) / ticks


def write_symbol_files(folder: Path) -> List[str]:
    """DASK_FILES partitions of whole symbols, each symbol's bars in time
    order, each as three NumPy files (symbol code, date, and the five prices
    as one array): the project's seeded series of DISTINCT_BARS bars, cut into
    histories of DASK_BARS, symbol k taking history k modulo their number (the
    values do not change the time). Returns each partition's path prefix."""
    bars = synthetic_bars(DISTINCT_BARS)
    histories = DISTINCT_BARS // DASK_BARS
    dates = pd.bdate_range("1950-01-02", periods=DASK_BARS).to_numpy()
    per_file = DASK_SYMBOLS // DASK_FILES
    prefixes = []
    for number in range(DASK_FILES):
        symbols = np.arange(number * per_file, (number + 1) * per_file)
        rows = np.concatenate([np.arange(DASK_BARS) + (k % histories) * DASK_BARS for k in symbols])
        prefix = str(folder / f"bars-{number:02d}")
        np.save(f"{prefix}.symbol.npy", np.repeat(symbols, DASK_BARS))
        np.save(f"{prefix}.date.npy", np.tile(dates, per_file))
        np.save(f"{prefix}.prices.npy", np.stack([bars[field][rows] for field in PRICE_FIELDS]))
        prefixes.append(prefix)
    return prefixes


def read_symbol_file(prefix: str) -> pd.DataFrame:
    """One partition of write_symbol_files as a frame, on the worker that
    evaluates it: the prices' array becomes the frame's block as it stands,
    as a column store's reader gives it, so reading is not the measure (an
    np.savez archive's reading copied each column three times)."""
    keys = pd.DataFrame({"symbol": np.load(f"{prefix}.symbol.npy"), "date": np.load(f"{prefix}.date.npy")},
                        copy=False)
    prices = pd.DataFrame(np.load(f"{prefix}.prices.npy").T, columns=list(PRICE_FIELDS), copy=False)
    return pd.concat([keys, prices], axis=1, copy=False)


def dask_graph(paths: List[str]) -> Any:
    """Each file read by the worker that evaluates it; each symbol's last values back."""
    import dask.dataframe as dd

    import wvad.dask

    meta = pd.DataFrame({"symbol": np.zeros(0, dtype=np.int64), "date": np.zeros(0, dtype="datetime64[ns]"),
                         **{field: np.zeros(0) for field in PRICE_FIELDS}})
    bars = dd.from_map(read_symbol_file, paths, meta=meta, enforce_metadata=False)
    lines = wvad.dask.frame(bars, by="symbol", time="date", partitioned=True)
    return lines.groupby("symbol")[list(wvad.PLOT_NAMES)].last()


def cluster_seconds(client: Any, graph: Any) -> float:
    """One computation of `graph` on the client's cluster, in seconds, once
    the scheduler has forgotten the last one (else its results would be
    handed back again)."""
    while client.run_on_scheduler(lambda dask_scheduler: len(dask_scheduler.tasks)):
        time.sleep(0.01)
    start = time.perf_counter()
    client.compute(graph).result()
    return time.perf_counter() - start


def dask_runs(runs: int, log: Callable[[str], None]) -> List[float]:
    """The cluster's time over the synchronous scheduler's, per run, each
    side the best of REPEAT timings in a row.

    Not one timing a side, alternating: on this virtual machine memory a
    process frees is handed back to the host after about two seconds, and
    touching it again costs several times as much (200 MB of fresh pages:
    about 40 ms right after a free, 270 ms after five idle seconds). The
    workers idle while the synchronous side runs, so each one's first task
    of a timing read its files and copied its columns into such memory
    (0.25-0.5 s in place of 0.1-0.15 s for the read), and with four tasks a
    worker that first one is a quarter of the cluster's time; the
    synchronous side pays it on one task of sixteen. The best of three
    measures each side warm, as a cluster that keeps working is; the graph,
    its data, partitions and result are unchanged."""
    from dask.distributed import Client, LocalCluster

    # The synchronous side runs beside the client on purpose.
    warnings.filterwarnings("ignore", message="Running on a single-machine scheduler")
    ratios = []
    with tempfile.TemporaryDirectory(prefix="wvad-bench-dask-") as folder:
        paths = write_symbol_files(Path(folder))
        graph = dask_graph(paths)
        synchronous = graph.compute(scheduler="synchronous")
        with LocalCluster(n_workers=DASK_WORKERS, threads_per_worker=1, processes=True,
                          dashboard_address=":0") as cluster, Client(cluster) as client:
            on_cluster = graph.compute()  # the workers' imports done
            if not on_cluster.sort_index().equals(synchronous.sort_index()):
                sys.exit("bench_python: the cluster's values differ from the synchronous scheduler's")
            for _ in range(runs):
                alone = seconds(lambda: graph.compute(scheduler="synchronous"))
                spread = min(cluster_seconds(client, graph) for _ in range(REPEAT))
                log(f"wvad.dask.frame synchronous {alone:.2f} s, LocalCluster of {DASK_WORKERS} {spread:.2f} s "
                    f"(best of {REPEAT} each)")
                ratios.append(spread / alone)
    return ratios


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

    overhead, module_against_pandas, kernel_against_pandas, kernel_against_numpy = [], [], [], []
    for _ in range(args.runs):
        module = module_full_history(args.wvad_bench)
        through_module = seconds(lambda: wvad.compute(*columns, engine="module"))
        through_kernel = seconds(lambda: wvad.compute(*columns))
        theirs = seconds(lambda: pandas_wvad(bars))
        with_numpy = seconds(lambda: numpy_wvad(bars))
        log(f"compute {through_kernel * 1e3:.1f} ms (engine module {through_module * 1e3:.1f} ms), "
            f"module full history {module * 1e3:.1f} ms, pandas {theirs * 1e3:.1f} ms, "
            f"numpy cumsum {with_numpy * 1e3:.1f} ms")
        overhead.append(through_module / module)
        module_against_pandas.append(through_module / theirs)
        kernel_against_pandas.append(through_kernel / theirs)
        kernel_against_numpy.append(through_kernel / with_numpy)
    line("python compute, engine module / module full history, 1M bars", overhead, "<= 1.10", 1.10)
    line("python compute, engine module / pandas rolling, 1M bars", module_against_pandas)
    line("python compute (array kernel) / pandas rolling, 1M bars", kernel_against_pandas, "<= 0.125", 0.125)
    line("python compute (array kernel) / numpy cumsum, 1M bars", kernel_against_numpy, "<= 0.25", 0.25)

    compute_ms, checked_against_unchecked = [], []
    bounds = np.array([0, BARS], dtype=np.int64)
    for _ in range(args.runs):
        # Many timings, in turn, each the best: the check is a small part of
        # a few milliseconds, which other load moves by more.
        checked, unchecked = [], []
        for _ in range(20):
            checked.append(seconds(lambda: _wvad.kernel_compute(*columns, bounds, SUM_LENGTH, AVG_LENGTH)))
            unchecked.append(seconds(lambda: _wvad.kernel_compute(*columns, bounds, SUM_LENGTH, AVG_LENGTH,
                                                                  check_bars=False)))
        through_kernel = seconds(lambda: wvad.compute(*columns))
        log(f"compute {through_kernel * 1e3:.2f} ms; the kernel's call {min(checked) * 1e3:.2f} ms with the bar "
            f"rules checked, {min(unchecked) * 1e3:.2f} ms without")
        compute_ms.append(through_kernel * 1e3)
        checked_against_unchecked.append(min(checked) / min(unchecked))
    line("python compute (array kernel), milliseconds, 1M bars", compute_ms)
    spread = [process_spread(PROCESSES) for _ in range(args.runs)]
    log("compute, best of 9 in each of " + str(PROCESSES) + " fresh processes: slowest / fastest " +
        ", ".join(f"{r:.2f}" for r in spread))
    line(f"python compute, best of 9 calls in {PROCESSES} fresh processes, slowest / fastest, 1M bars", spread,
         "<= 1.5", 1.5)
    line("python compute, bar rules checked / unchecked, 1M bars", checked_against_unchecked, "<= 1.15", 1.15)

    many = synthetic_bars(BY_SYMBOLS * BY_BARS)
    codes = np.repeat(np.arange(BY_SYMBOLS), BY_BARS)
    many_columns = list(many.values())
    wvad.compute(*many_columns, by=codes)
    by_against_pandas = []
    for _ in range(args.runs):
        ours = seconds(lambda: wvad.compute(*many_columns, by=codes))
        theirs = seconds(lambda: pandas_wvad_by(many, codes))
        log(f"compute(by=) {ours * 1e3:.1f} ms, pandas groupby().rolling() {theirs * 1e3:.1f} ms")
        by_against_pandas.append(ours / theirs)
    line(f"python compute(by=) / pandas groupby().rolling(), {BY_SYMBOLS} symbols x {BY_BARS:,} bars "
         "(not 2,000: pandas takes ~40 s a call)", by_against_pandas, "<= 0.10", 0.10)
    del many, many_columns, codes

    line("python wvad.dask.frame, LocalCluster of 4 workers / synchronous, "
         f"{DASK_SYMBOLS:,} symbols x {DASK_BARS:,} bars in {DASK_FILES} files read by the workers",
         dask_runs(args.runs, log),
         "<= 0.40", 0.40)

    stream = wvad.Stream._restore(None, None, np.column_stack(columns), engine="arrays")
    ticks, tick_us = [], []
    for _ in range(args.runs):
        tick = min(stream_tick(stream, bars, 20_000) for _ in range(REPEAT))
        recompute = seconds(lambda: pandas_wvad(bars))
        log(f"Stream tick {tick * 1e6:.3f} us, pandas recompute {recompute * 1e3:.1f} ms")
        ticks.append(tick / recompute)
        tick_us.append(tick * 1e6)
    line("python Stream tick, microseconds, 1M-bar history", tick_us, "<= 1 us", 1.0)
    line("python Stream tick / pandas recompute, 1M bars", ticks)


if __name__ == "__main__":
    main()
