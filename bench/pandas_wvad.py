#!/usr/bin/env python3
"""WVAD as a pandas user would write it, the yardstick of bench/report.

Usage: pandas_wvad.py BARS.csv OUT.csv

Reads the bars, forms each bar's term, takes the two rolling sums and writes
the time and the three lines. The first bars' windows are shorter
(min_periods=1) rather than padded with the first bar as the module pads
them; the cost is the same.
"""
import sys

import pandas as pd


def wvad_lines(bars: pd.DataFrame, sum_length: int = 24, avg_length: int = 6) -> pd.DataFrame:
    """The WVAD line, its average and the zero line for each bar of `bars`."""
    spread = bars["High"] - bars["Low"]
    term = ((bars["Close"] - bars["Open"]) / spread * bars["Volume"]).where(spread >= 1e-7, 0.0)
    wvad = term.rolling(sum_length, min_periods=1).sum() / 1000.0
    average = wvad.rolling(avg_length, min_periods=1).mean()
    time_column = bars.columns[0]
    return pd.DataFrame({"time": bars[time_column], "WVAD": wvad, "WVAD Avg": average, "零线": 0.0})


def main(argv: list[str]) -> int:
    """Reads argv[0], writes argv[1]."""
    if len(argv) != 2:
        print("usage: pandas_wvad.py BARS.csv OUT.csv", file=sys.stderr)
        return 2
    source, target = argv
    bars = pd.read_csv(source, dtype={0: str})
    wvad_lines(bars).to_csv(target, index=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
