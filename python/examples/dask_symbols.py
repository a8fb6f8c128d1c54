"""WVAD of many symbols on a Dask cluster: the bars indexed by symbol, each
symbol in one partition, each symbol's bars through wvad.frame on a worker.

    python3 python/examples/dask_symbols.py [SYMBOLS [BARS [WORKERS]]]

Run it with the Python that has wvad installed (the workers import it too).
"""
from __future__ import annotations

import sys

import dask.dataframe as dd
import numpy as np
import pandas as pd

import wvad


def synthetic_bars(symbols: int, bars: int, seed: int = 7) -> pd.DataFrame:
    """Random-walk daily bars, one symbol after another, each in time order."""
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
    return pd.concat(parts, ignore_index=True)


def wvad_by_symbol(bars: pd.DataFrame, partitions: int, **lengths: float) -> dd.DataFrame:
    """The lazy Dask frame of every symbol's WVAD lines, indexed by symbol.

    Indexed by symbol with known divisions, a symbol never spans two
    partitions, so the groupby needs no shuffle and keeps each symbol's bars
    in time order, as the module must see them."""
    by_symbol = dd.from_pandas(bars.set_index("symbol"), npartitions=partitions, sort=True)
    meta = pd.DataFrame({name: pd.Series(dtype="float64") for name in wvad.PLOT_NAMES},
                        index=pd.Index([], dtype="object", name="symbol"))
    return by_symbol.groupby("symbol", group_keys=False).apply(wvad.frame, meta=meta, **lengths)


def main(argv: list[str]) -> None:
    from dask.distributed import Client, LocalCluster

    symbols, count, workers = (int(arg) for arg in (argv + ["200", "1000", "4"][len(argv):]))
    bars = synthetic_bars(symbols, count)
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster):
        lines = wvad_by_symbol(bars, partitions=4 * workers).compute()
    lines.insert(0, "date", bars["date"].to_numpy())  # the rows come back in the input's order
    print(lines.groupby(level=0).tail(1).to_string())


if __name__ == "__main__":
    main(sys.argv[1:])
