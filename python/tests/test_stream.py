"""A Stream fed tick by tick ends where compute over its final bars does, and
a pickled one goes on as if it had never been stored."""
from __future__ import annotations

import copy
import pickle
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

import numpy as np
import pytest

import wvad
from conftest import ENGINES, FIELDS, assert_same_bits, daily_bars

TICKS = 3  # updates after the append that starts a bar


def forming(bar, tick):
    """The bar `tick` of TICKS updates along, from its open towards its final prices."""
    part = tick / TICKS
    close = bar["open"] + (bar["close"] - bar["open"]) * part
    return (bar["open"], max(bar["open"], close, bar["open"] + (bar["high"] - bar["open"]) * part),
            min(bar["open"], close, bar["open"] + (bar["low"] - bar["open"]) * part), close, bar["volume"] * part)


def bar_at(bars, i):
    return {field: bars[field][i] for field in FIELDS}


def feed(stream, bars, start=0, stop=None):
    """Appends each bar at its open, then updates it TICKS times, the last to its final prices."""
    stop = len(bars["open"]) if stop is None else stop
    for i in range(start, stop):
        bar = bar_at(bars, i)
        returned = stream.append(*forming(bar, 0))
        for tick in range(1, TICKS + 1):
            prices = tuple(bar[field] for field in FIELDS) if tick == TICKS else forming(bar, tick)
            returned = stream.update(*prices)
        current = stream.values()
        assert (returned.wvad, returned.wvad_avg) == (current.wvad[-1], current.wvad_avg[-1])


def assert_same_lines(actual, expected):
    for name, a, e in zip(wvad.WvadLines._fields, actual, expected):
        assert_same_bits(a, e, name)


@pytest.mark.parametrize("engine, lengths", [
    *((engine, lengths) for engine in ENGINES for lengths in ({}, {"sum_length": 10, "avg_length": 3})),
    ("module", {"sum_length": 2.5, "avg_length": 1.5}),  # the kernel refuses fractional lengths
])
def test_stream_equals_compute(sample_bars, engine, lengths):
    stream = wvad.Stream(**lengths, engine=engine)
    feed(stream, sample_bars)
    assert len(stream) == len(sample_bars["open"])
    values = stream.values()
    expected = wvad.compute(*sample_bars.values(), **lengths, engine=engine)
    assert_same_lines(values, expected)
    assert values.lookback == expected.lookback == stream.lookback.max_lookback


def test_pickled_stream_goes_on_identically(random_bars, engine):
    stream = wvad.Stream(sum_length=12, avg_length=4, engine=engine)
    feed(stream, random_bars, 0, 150)
    stream.append(*forming(bar_at(random_bars, 150), 1))  # stored with a bar still forming

    for restored in (pickle.loads(pickle.dumps(stream)), copy.deepcopy(stream)):
        assert restored.engine == engine
        assert_same_lines(restored.values(), stream.values())
        assert restored.lookback == stream.lookback
    restored = pickle.loads(pickle.dumps(stream))
    for s in (stream, restored):
        s.update(*(random_bars[field][150] for field in FIELDS))
        feed(s, random_bars, 151)
    assert_same_lines(restored.values(), stream.values())
    assert restored.lookback == stream.lookback
    assert_same_lines(restored.values(), wvad.compute(*random_bars.values(), sum_length=12, avg_length=4,
                                                      engine=engine))


def test_empty_stream(engine):
    stream = wvad.Stream(engine=engine)
    assert all(len(line) == 0 for line in stream.values())
    assert len(pickle.loads(pickle.dumps(stream))) == 0
    with pytest.raises(ValueError, match="append one first"):
        stream.update(1.0, 2.0, 0.5, 1.5, 100.0)


# 5000 makes the kernel's stream release the interpreter lock on its ticks.
@pytest.mark.parametrize("engine, lengths", [("arrays", {}), ("arrays", {"sum_length": 5000}), ("module", {})])
def test_streams_on_separate_threads(engine, lengths):
    symbols = [daily_bars(400, seed) for seed in range(8)]

    def run(bars):
        stream = wvad.Stream(**lengths, engine=engine)
        feed(stream, bars)
        return stream.values()

    with ThreadPoolExecutor(max_workers=len(symbols)) as pool:
        results = list(pool.map(run, symbols))
    for bars, lines in zip(symbols, results):
        assert_same_lines(lines, wvad.compute(*bars.values(), **lengths, engine=engine))


def test_prices_of_any_number_type_tick_as_their_floats(engine):
    """Plain floats take the short way in; other numbers are converted first
    and must give the same bits."""
    plain, mixed = wvad.Stream(engine=engine), wvad.Stream(engine=engine)
    bars = [(1.0, 2.5, 0.5, 2.0, 300.0), (2.0, 3.0, 1.5, 1.75, 120.0), (1.75, 2.0, 1.0, 1.25, 40.0)]
    for bar in bars:
        open, high, low, close, volume = bar
        as_others = (np.float64(open), Fraction(high), np.float32(low), close,
                     int(volume))
        for stream, prices in ((plain, bar), (mixed, as_others)):
            stream.append(*prices)
            stream.update(*prices)
    assert_same_bits(np.array(mixed.values()), np.array(plain.values()))
