"""WVAD of many symbols on a Dask cluster: the bars arrive day by day, all
symbols' bars of one day before the next day's, and wvad.dask.frame brings
each symbol into one partition and evaluates its whole history, in time
order, on a worker.

    python3 python/examples/dask_symbols.py [SYMBOLS [BARS [WORKERS]]]

Run it with the Python that has wvad installed (the workers import it too).
"""
from __future__ import annotations

import sys

import dask.dataframe as dd
import numpy as np
import pandas as pd

import wvad
import wvad.dask


def synthetic_bars(symbols: int, bars: int, seed: int = 7) -> pd.DataFrame:
    """Random-walk daily bars of `symbols` symbols, ordered by date as a
    daily feed delivers them: every symbol's bar of a day, then the next day."""
    rng = np.random.default_rng(seed)
    parts = []
    for number in range(symbols):
        close = 20.0 * np.exp(np.cumsum(rng.normal(0.0, 0.02, bars)))
        open_ = close * np.exp(rng.normal(0.0, 0.01, bars))
        parts.append(pd.DataFrame({
            "symbol": f"S{number:04d}",
            "date": pd.date_range("2020-01-01", periods=bars, freq="B"),
            "open": open_,
            "high": np.maximum(open_, close) * (1.0 + np.abs(rng.normal(0.0, 0.01, bars))),
            "low": np.minimum(open_, close) * (1.0 - np.abs(rng.normal(0.0, 0.01, bars))),
            "close": close,
            "volume": np.round(rng.uniform(1e4, 1e6, bars)),
        }))
    by_symbol = pd.concat(parts, ignore_index=True)
    return by_symbol.sort_values("date", kind="stable", ignore_index=True)


def wvad_by_symbol(bars: pd.DataFrame, partitions: int, **lengths: float) -> dd.DataFrame:
    """The lazy Dask frame of every symbol's WVAD lines, with each row's
    symbol and date.

    wvad.dask.frame shuffles the rows so that each symbol lies in one
    partition and sorts each symbol's rows by date before evaluating them:
    an index set on the symbol alone (set_index, or from_pandas(sort=True))
    would not keep each symbol's days in order, as the module must see them."""
    return wvad.dask.frame(dd.from_pandas(bars, npartitions=partitions, sort=False), by="symbol", time="date",
                           **lengths)


def main(argv: list[str]) -> None:
    from dask.distributed import Client, LocalCluster

    symbols, count, workers = (int(arg) for arg in (argv + ["200", "1000", "4"][len(argv):]))
    bars = synthetic_bars(symbols, count)
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0") as cluster, \
            Client(cluster):
        lines = wvad_by_symbol(bars, partitions=4 * workers).compute()
    last = lines.sort_values(["symbol", "date"], kind="stable").groupby("symbol").tail(1)
    print(last.to_string(index=False))


if __name__ == "__main__":
    main(sys.argv[1:])
