"""Arguments the module cannot take are refused with a plain message; empty
input and non-finite prices are not faults."""
from __future__ import annotations

import datetime
import re

import numpy as np
import pandas as pd
import pytest

import wvad
from conftest import assert_same_bits

GOOD = [1.0, 2.0, 3.0]


def columns(**replaced):
    values = {"open": GOOD, "high": [2.0, 3.0, 4.0], "low": [0.5, 1.0, 2.0], "close": [1.5, 2.5, 3.5],
              "volume": [10.0, 20.0, 30.0]}
    values.update(replaced)
    return list(values.values())


@pytest.mark.parametrize("args, keywords, error, message", [
    (columns(volume=[1.0, 2.0]), {}, ValueError, "price columns differ in length: open 3, high 3, low 3, close 3, volume 2"),
    (columns(close=["1", "2", "3"]), {}, TypeError, "close: expected numbers, got <U1 data"),
    (columns(high=[1.0, None, 3.0]), {}, TypeError, "high: element 1 is not a number: None"),
    (columns(low=[1.0, "x", 3.0]), {}, TypeError, "low: expected numbers"),
    (columns(open=[True, False, True]), {}, TypeError, "open: expected numbers, got bool data"),
    (columns(open=np.array([1, 2, 3], dtype=complex)), {}, TypeError, "open: expected numbers, got complex128"),
    (columns(open=[datetime.date(2024, 1, d) for d in (1, 2, 3)]), {}, TypeError, "open: element 0 is not a number"),
    (columns(open=[[1.0, 2.0, 3.0]]), {}, ValueError, r"open: expected a one-dimensional array, got 2 dimensions \(1, 3\)"),
    (columns(volume=5.0), {}, ValueError, "volume: expected a one-dimensional array, got 0 dimensions"),
    (columns(), {"sum_length": float("nan")}, ValueError, r"sum_length: not a finite number \(nan\)"),
    (columns(), {"avg_length": "6"}, TypeError, "avg_length: expected a number, got '6'"),
    # The kernel's lengths: whole, 1 ... 10,000,000; the module runs the others.
    *((columns(), {name: value}, ValueError,
       re.escape(f"{name}: {value!r} is not a whole number from 1 to 10000000, which the default engine takes; "
                 'engine="module" runs such lengths'))
      for name, value in (("sum_length", 2.5), ("avg_length", 1.3), ("sum_length", 10_000_001))),
    (columns(), {"engine": "kernel"}, ValueError, "engine: expected 'arrays' or 'module', got 'kernel'"),
    (columns(), {"warmup": "drop"}, ValueError, "warmup: expected 'keep' or 'nan', got 'drop'"),
    (columns(), {"by": ["a", "b"]}, ValueError, "by: 2 codes for 3 bars"),
    *((columns(), {"by": by}, ValueError, re.escape(f"by: element 1 is missing ({shown})"))
      for by, shown in ((np.array(["a", None, "a"], dtype=object), "None"),
                        (np.array(["a", "b", np.nan], dtype=object)[[0, 2, 1]], "nan"),
                        (pd.Categorical(["a", None, "a"]), "nan"), (pd.Series(["a", None, "b"], dtype="category"), "nan"))),
])
def test_compute_refuses(args, keywords, error, message):
    with pytest.raises(error, match=f"^{message}"):
        wvad.compute(*args, **keywords)


@pytest.mark.parametrize("lengths", [{"sum_length": 2.5, "avg_length": 1.5}, {"avg_length": 1.2},
                                     {"sum_length": 10_000_001, "avg_length": 1}])
def test_the_module_runs_the_lengths_the_kernel_refuses(lengths):
    assert [len(line) for line in wvad.compute(*columns(), **lengths, engine="module")] == [3, 3, 3]
    with pytest.raises(ValueError, match='engine="module"'):
        wvad.Stream(**lengths)
    stream = wvad.Stream(**lengths, engine="module")
    for bar in zip(*columns()):
        stream.append(*bar)
    assert len(stream.values().wvad) == 3


def test_more_bars_than_a_record_holds():
    # A view of one value, 2**31 bars long, that takes no memory.
    huge = np.broadcast_to(np.float64(1.0), (2**31,))
    with pytest.raises(ValueError, match=r"^too many bars: 2147483648 \(at most 2147483647\)$"):
        wvad.compute(huge, huge, huge, huge, huge)


@pytest.mark.parametrize("df, error, message", [
    ({"open": GOOD}, TypeError, "frame: expected a pandas DataFrame, got dict"),
    (pd.DataFrame({"Open": GOOD, "High": GOOD, "Low": GOOD, "Close": GOOD}), ValueError,
     "frame: no volume column"),
    (pd.DataFrame({"Open": GOOD, "High": GOOD, "Low": GOOD, "Close": GOOD, "Volume": GOOD, "CLOSE": GOOD}),
     ValueError, "frame: columns 'Close' and 'CLOSE' both name close"),
    (pd.DataFrame({"Open": GOOD, "High": GOOD, "Low": GOOD, "Close": ["a", "b", "c"], "Volume": GOOD}),
     TypeError, "column 'Close': element 0 is not a number: 'a'"),
])
def test_frame_refuses(df, error, message):
    with pytest.raises(error, match=f"^{message}"):
        wvad.frame(df)


@pytest.mark.parametrize("prices, error, message", [
    (("1", 2.0, 0.5, 1.5, 100.0), TypeError, "open: expected a number, got '1'"),
    ((1.0, 2.0, 0.5, None, 100.0), TypeError, "close: expected a number, got None"),
    ((1.0, True, 0.5, 1.5, 100.0), TypeError, "high: expected a number, got True"),
    ((1.0, 2.0, 0.5, 1.5, 10**400), OverflowError,
     r"volume: 1000000000000000000000000000000000000\.\.\. is too large for a double"),
])
def test_stream_refuses(prices, error, message, engine):
    stream = wvad.Stream(engine=engine)
    with pytest.raises(error, match=f"^{message}$"):
        stream.append(*prices)
    assert len(stream) == 0


def test_empty_input_gives_empty_arrays(engine):
    lines = wvad.compute([], [], [], [], [], engine=engine)
    assert [line.shape for line in lines] == [(0,)] * 3 and all(line.dtype == np.float64 for line in lines)
    assert lines.lookback == 0
    out = wvad.frame(pd.DataFrame({name: [] for name in ("open", "high", "low", "close", "volume")}, dtype=float),
                     engine=engine)
    assert out.shape == (0, 3)


def test_non_finite_prices_reach_the_module_unchanged(engine):
    nan, inf = float("nan"), float("inf")
    bars = [[10.0, 11.0, nan, 12.0, 12.0], [11.0, 12.0, inf, 13.0, 14.0], [9.0, 10.0, 9.0, 10.0, 11.0],
            [12.0, 12.5, 14.0, nan, 13.0], [100.0, 200.0, 300.0, 400.0, 500.0]]
    lines = wvad.compute(*bars, engine=engine)
    stream = wvad.Stream(engine=engine)
    for bar in zip(*bars):
        stream.append(*bar)
    # The record holds the prices as given, and computes what a whole call does.
    assert_same_bits(stream.__reduce__()[1][2], np.array(bars).T)
    for name, a, b in zip(wvad.WvadLines._fields, stream.values(), lines):
        assert_same_bits(a, b, name)
    assert not np.isnan(lines.wvad[0]) and np.isnan(lines.wvad[2])


def test_the_kernel_writes_into_the_arrays_given_and_refuses_unfit_ones():
    """The frames' block of plots is filled in place: rows of the caller's
    array, each one value per bar, writable and apart."""
    from wvad import _wvad

    prices = [np.array(column) for column in columns()]
    bounds = np.array([0, 3], dtype=np.int64)
    block = np.zeros((3, 3))
    wvad_line, wvad_avg, _, _ = _wvad.kernel_compute(*prices, bounds, 24, 6, wvad_out=block[0], wvad_avg_out=block[1])
    assert np.shares_memory(wvad_line, block[0]) and np.shares_memory(wvad_avg, block[1])
    assert_same_bits(block[:2], np.array(wvad.compute(*prices)[:2]))
    read_only = np.zeros(3)
    read_only.flags.writeable = False
    wide = np.zeros(6)
    for out, avg_out, error, message in [
        (np.zeros(4), None, ValueError, "wvad_out must be a one-dimensional array of one value per bar"),
        (None, read_only, ValueError, "wvad_avg_out is read-only"),
        (wide[:3], wide[2:5], ValueError, "wvad_out and wvad_avg_out overlap"),
        (wide[::2], None, TypeError, "incompatible function arguments"),  # not contiguous: never copied
        (np.zeros(3, dtype=np.float32), None, TypeError, "incompatible function arguments"),
    ]:
        with pytest.raises(error, match=message):
            _wvad.kernel_compute(*prices, bounds, 24, 6, wvad_out=out, wvad_avg_out=avg_out)
    # Rows gathered by number: each must be a row of the columns.
    for order, message in [([0, 1], "order must be a one-dimensional array of one row number per bar"),
                           ([2, 0, 3], "order holds a row number out of range"),
                           ([2, -1, 0], "order holds a row number out of range")]:
        with pytest.raises(ValueError, match=message):
            _wvad.kernel_compute(*prices, bounds, 24, 6, order=np.array(order, dtype=np.int64))
