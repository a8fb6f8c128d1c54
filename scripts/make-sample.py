#!/usr/bin/env python3
"""Writes data/sample-daily.csv: four years of synthetic daily bars.

Run once; the output is committed. The price is a random walk with a slight
drift and clustered volatility (GARCH(1,1)-like); each day's high and low come
from a small intraday path; volume grows with the size of the move. The fixed
seed gives the same file on every run.
"""
import datetime
import math
import random
import sys

SEED = 20240105
START = datetime.date(2021, 1, 4)
YEARS = 4
HOLIDAYS = {(1, 1), (7, 4), (12, 25)}


def trading_days():
    day = START
    end = START.replace(year=START.year + YEARS)
    while day < end:
        if day.weekday() < 5 and (day.month, day.day) not in HOLIDAYS:
            yield day
        day += datetime.timedelta(days=1)


def main(path):
    rng = random.Random(SEED)
    price = 48.20
    variance = 0.018 ** 2
    base_volume = 1_800_000
    rows = []
    for day in trading_days():
        shock = rng.gauss(0.0, 1.0)
        ret = 0.0003 + math.sqrt(variance) * shock
        variance = 0.000004 + 0.08 * (ret ** 2) + 0.90 * variance
        open_ = price * math.exp(rng.gauss(0.0, 0.004))
        close = open_ * math.exp(ret)
        path_points = [open_]
        for step in range(1, 8):
            mix = step / 8
            drift = open_ * (close / open_) ** mix
            path_points.append(drift * math.exp(rng.gauss(0.0, math.sqrt(variance) * 0.45)))
        path_points.append(close)
        high = max(path_points)
        low = min(path_points)
        open_, high, low, close = (round(v, 2) for v in (open_, high, low, close))
        high = max(high, open_, close)
        low = min(low, open_, close)
        surprise = abs(ret) / math.sqrt(variance)
        volume = int(base_volume * math.exp(rng.gauss(0.0, 0.25)) * (0.7 + 0.45 * surprise))
        rows.append((day.isoformat(), open_, high, low, close, round(close * 0.985, 2), volume))
        price = close
    with open(path, "w", newline="\n") as out:
        out.write("Date,Open,High,Low,Close,Adj Close,Volume\n")
        for row in rows:
            out.write("%s,%.2f,%.2f,%.2f,%.2f,%.2f,%d\n" % row)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/sample-daily.csv")
