"""Every front door keeps the program's rules: bars with High below Low or a
negative volume, lengths below 1, warm-ups that would run for minutes, data
whose order cannot be seen, the time level named as the symbols' and
messages in Python's own words are refused, for both engines."""
from __future__ import annotations

import re
import threading
import time

import numpy as np
import pandas as pd
import pytest

import wvad
from wvad import _evaluate, _wvad
from conftest import assert_same_bits, daily_bars

BARS = {"open": [10.0, 11.0, 12.0, 13.0], "high": [11.0, 12.0, 13.0, 14.0], "low": [9.0, 10.0, 11.0, 12.0],
        "close": [10.5, 11.5, 12.5, 13.5], "volume": [100.0, 200.0, 300.0, 400.0]}
DAYS = ["2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"]


def bars(**changed):
    """BARS with some prices changed: {field: (bar, value)}."""
    out = {field: list(values) for field, values in BARS.items()}
    for field, (bar, value) in changed.items():
        out[field][bar] = value
    return out


def table(**changed) -> pd.DataFrame:
    return pd.DataFrame(bars(**changed), index=pd.DatetimeIndex(DAYS, name="Date"))


FAULTY_BARS = [
    # prices changed, what the message says
    ({"high": (2, 10.0)}, r"high 10\.0 is below low 11\.0"),
    ({"low": (1, 12.5)}, r"high 12\.0 is below low 12\.5"),
    ({"high": (3, -np.inf)}, r"high -inf is below low 12\.0"),
    ({"volume": (2, -1.0)}, r"volume -1\.0 is negative"),
    ({"volume": (3, -np.inf)}, r"volume -inf is negative"),
]


@pytest.mark.parametrize("changed, message", FAULTY_BARS)
def test_a_bar_that_breaks_a_rule_is_refused_by_every_door(engine, changed, message):
    faulty = bars(**changed)
    bar = next(iter(changed.values()))[0]
    with pytest.raises(ValueError, match=f"^bar {bar}: {message}"):
        wvad.compute(*faulty.values(), engine=engine)
    with pytest.raises(ValueError, match=f"^frame: row {bar} \\({DAYS[bar]}\\): {message}"):
        wvad.frame(table(**changed), engine=engine)
    # Many symbols: the row named is the input's, wherever its symbol's rows lie.
    with pytest.raises(ValueError, match=f"^bar {bar}: {message}"):
        wvad.compute(*faulty.values(), by=["a", "b", "a", "b"], engine=engine)
    stream = wvad.Stream(engine=engine)
    for i, prices in enumerate(zip(*faulty.values())):
        if i == bar:
            with pytest.raises(ValueError, match=f"^append: bar {bar}: {message}"):
                stream.append(*prices)
            assert len(stream) == bar  # nothing appended
            break
        stream.append(*prices)
    if bar > 0:
        with pytest.raises(ValueError, match=f"^update: bar {bar - 1}: {message}"):
            stream.update(*prices)


def test_the_kernel_finds_the_first_faulty_bar_across_chunks_and_groups():
    """A fault in a late chunk of one long history (checked on the kernel's
    threads) and faults in several symbols' rows: the first row is named."""
    long = daily_bars(300_000, seed=2)
    long["volume"][250_001] = -5.0
    long["high"][299_999] = long["low"][299_999] - 1.0
    with pytest.raises(ValueError, match=r"^bar 250001: volume -5\.0 is negative"):
        wvad.compute(*long.values())
    codes = np.arange(300_000) % 7
    order = np.argsort(codes, kind="stable")
    with pytest.raises(ValueError, match=r"^bar 250001: "):
        wvad.compute(*long.values(), by=codes)
    moved = int(np.flatnonzero(order == 250_001)[0])
    with pytest.raises(ValueError, match=f"^bar {moved}: "):
        wvad.compute(*(column[order] for column in long.values()), by=codes[order])  # one run a symbol


@pytest.mark.parametrize("prices", [
    dict(high=(1, np.nan)), dict(low=(2, np.nan)), dict(volume=(0, np.nan)), dict(high=(3, np.inf)),
    dict(low=(0, -np.inf)), dict(volume=(1, np.inf)), dict(volume=(2, -0.0)), dict(high=(2, 11.0)),
])
def test_nan_infinities_and_flat_bars_are_evaluated_as_they_are(engine, prices):
    given = bars(**prices)
    lines = wvad.compute(*given.values(), engine=engine)
    stream = wvad.Stream(engine=engine)
    for bar in zip(*given.values()):
        stream.append(*bar)
    assert_same_bits(stream.values().wvad, lines.wvad)


@pytest.mark.parametrize("lengths, message", [
    ({"sum_length": 0}, "sum_length: 0 is below 1"),
    ({"sum_length": -1}, "sum_length: -1 is below 1"),
    ({"avg_length": 0}, "avg_length: 0 is below 1"),
    ({"avg_length": -1.0}, r"avg_length: -1\.0 is below 1"),
    ({"sum_length": 0.3, "avg_length": 3}, r"sum_length: 0\.3 is below 1"),
])
def test_lengths_below_one_are_refused_before_either_engine_runs(engine, lengths, message):
    with pytest.raises(ValueError, match=f"^{message}; a length counts bars, at least one$"):
        wvad.compute(*BARS.values(), **lengths, engine=engine)
    with pytest.raises(ValueError, match=f"^{message}"):
        wvad.frame(table(), **lengths, engine=engine)
    with pytest.raises(ValueError, match=f"^{message}"):
        wvad.Stream(**lengths, engine=engine)


@pytest.mark.parametrize("lengths, bars_given", [
    ({"avg_length": 2e9}, 1038),
    ({"sum_length": 10_000_000}, 1038),
    ({"sum_length": 20_000.5}, 20_000),
    ({"sum_length": 300_000_001.0}, 1),  # one bar's window alone
])
def test_the_module_refuses_a_warm_up_past_its_bound(lengths, bars_given):
    prices = [np.full(bars_given, value) for value in (10.0, 11.0, 9.0, 10.5, 100.0)]
    started = time.perf_counter()
    with pytest.raises(ValueError, match=r"the module would sum [\d,]+ values to warm up over [\d,]+ bars .*"
                                         r"more than the 300,000,000 one call may take"):
        wvad.compute(*prices, **lengths, engine="module")
    assert time.perf_counter() - started < 1.0  # refused, not run
    if bars_given == 1:
        with pytest.raises(ValueError, match="more than the 300,000,000"):
            wvad.Stream(**lengths, engine="module")


def test_the_bound_is_the_documented_one():
    # Within it, the module runs: 1,038 bars of sum 9,000 and avg 9,000 sum 2 x 1,038 x 9,000 values.
    assert wvad._checks.module_warmup_values(9_000, 9_000, [1_038]) == 2 * 1_038 * 9_000
    assert wvad._checks.module_warmup_values(2.5, 1.2, [2, 1]) == (2 + 1) * 3 + (2 + 1) * 1


@pytest.mark.parametrize("run_bars", [1, 7, 1 << 18])
def test_the_module_fed_in_runs_equals_one_call(run_bars):
    """The module resumes where its last run left off: values to the bit,
    non-finite bars and the warm-up included."""
    given = daily_bars(3_000, seed=4)
    given["close"][100] = np.nan
    given["volume"][2_000] = np.inf
    from wvad._native import MODULE

    columns = [np.ascontiguousarray(values) for values in given.values()]
    whole, whole_lookback, _ = MODULE.compute(*columns, [30.5, 4.0], [0, 3_000])
    bounds = _evaluate.run_bounds(3_000, 30.5, 4.0, run_bars)
    runs, lookback, _ = MODULE.compute(*columns, [30.5, 4.0], bounds)
    assert lookback == whole_lookback and len(bounds) > 2 or run_bars == 1 << 18
    for (name, a), (_, b) in zip(runs, whole):
        assert_same_bits(a, b, name.decode("gbk"))


def test_ctrl_c_stops_the_module_between_runs():
    """A call near the warm-up bound runs for most of a second; Ctrl-C stops
    it at the end of the run under way, a small part of that."""
    import _thread

    prices = [np.full(17_000, value) for value in (10.0, 11.0, 9.0, 10.5, 100.0)]
    timer = threading.Timer(0.05, _thread.interrupt_main)
    started = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        wvad.compute(*prices, sum_length=17_000, avg_length=1, engine="module")
    assert time.perf_counter() - started < 0.4


# Frames whose order pandas did not see: text times, or the time as a column.
NEWEST_FIRST = list(reversed(DAYS))


@pytest.mark.parametrize("make, what", [
    (lambda: pd.DataFrame(bars(), index=pd.Index(NEWEST_FIRST, name="Date")), "the index"),
    (lambda: pd.DataFrame({"Date": NEWEST_FIRST, **bars()}), "column 'Date'"),
    (lambda: pd.DataFrame({"Date": pd.to_datetime(NEWEST_FIRST), **bars()}), "column 'Date'"),
    (lambda: pd.DataFrame({"date": pd.to_datetime(NEWEST_FIRST).date, **bars()}), "column 'date'"),
    (lambda: pd.DataFrame({"timestamp": ["25.01.2024", "24.01.2024", "23.01.2024", "22.01.2024"], **bars()}),
     "column 'timestamp'"),
    (lambda: pd.DataFrame({"Date": ["2024-01-02"] * 4, "Time": ["10:03", "10:02", "10:01", "10:00"], **bars()}),
     "columns 'Date' and 'Time'"),
])
def test_newest_first_text_or_time_columns_are_refused_unless_sorted(engine, make, what):
    df = make()
    with pytest.raises(ValueError, match=f"^frame: {what} decreases at position 1 .*newest first.*sort=True"):
        wvad.frame(df, engine=engine)
    got = wvad.frame(df, engine=engine, sort=True)
    # Evaluated oldest first, returned in the input's order.
    oldest_first = wvad.compute(*(np.array(values)[::-1] for values in bars().values()), engine=engine)
    assert_same_bits(got["WVAD"].to_numpy()[::-1], oldest_first.wvad)


@pytest.mark.parametrize("df, message", [
    (pd.DataFrame(bars(), index=pd.Index(["2024-01-02", "2024-01-03", "2024-01-03", "2024-01-04"])),
     r"^frame: the index repeats 2024-01-03 at position 2"),
    (pd.DataFrame(bars(), index=pd.Index(["2024-01-02", "2024-01-03", "Jan 4", "2024-01-05"])),
     r"^frame: the index, position:2: .*Jan 4"),
    (pd.DataFrame({"Date": DAYS, "date": DAYS, **bars()}),
     r"^frame: columns 'Date' and 'date' both name the time; give the times as the index \(df\.set_index\)$"),
    (pd.DataFrame(bars(), index=pd.Index(["01/02/2024", "02/03/2024", "03/04/2024", "04/05/2024"])),
     r"^frame: the index, position:1: .*could be day-first or month-first and no row decides \(give the "
     r"times as datetimes with pandas\.to_datetime to read them otherwise\)$"),
])
def test_text_times_that_cannot_be_read_in_order_are_refused(df, message):
    with pytest.raises(ValueError, match=message):
        wvad.frame(df)


def test_labels_that_are_not_times_are_taken_as_they_stand():
    for labels in (["d", "c", "b", "a"], ["AAPL"] * 4):
        got = wvad.frame(pd.DataFrame(bars(), index=pd.Index(labels)))
        assert_same_bits(got["WVAD"].to_numpy(), wvad.compute(*BARS.values()).wvad)


@pytest.mark.parametrize("times", [pd.DatetimeIndex(DAYS), pd.Index(DAYS), pd.period_range("2024-01-02", periods=4),
                                   pd.Index(pd.DatetimeIndex(DAYS).date)])
def test_level_refuses_a_level_of_times(engine, times):
    index = pd.MultiIndex.from_arrays([times, ["a", "a", "b", "b"]], names=["Date", "symbol"])
    df = pd.DataFrame(bars(), index=index)
    with pytest.raises(ValueError, match=r"^frame: level='Date' holds times \(2024-01-02, \.\.\.\), not symbols; "
                                         r"name the symbol level: level='symbol'$"):
        wvad.frame(df, level="Date", engine=engine)
    with pytest.raises(ValueError, match=r"level=0 holds times"):
        wvad.frame(df, level=0, engine=engine)
    assert len(wvad.frame(df, level="symbol", engine=engine)) == 4


@pytest.mark.parametrize("by", [
    lambda df: pd.Series(["a", "b", "a", "b"], index=df.index),
    lambda df: np.array(["a", "b", "a", "b"]),
    lambda df: ["a", "b", "a", "b"],
    lambda df: pd.Categorical(["a", "b", "a", "b"]),
])
def test_by_takes_a_series_or_an_array_of_labels(engine, by):
    df = table()
    got = wvad.frame(df, by=by(df), engine=engine)
    expected = wvad.frame(df.assign(symbol=["a", "b", "a", "b"]), by="symbol", engine=engine)
    assert_same_bits(got.to_numpy(), expected.to_numpy())


@pytest.mark.parametrize("by, error, message", [
    (pd.Series(["a", "b", "a", "b"]), ValueError, "^frame: by= is a Series on another index than the frame's"),
    (["a", "b"], ValueError, r"^by= \(an array\): 2 codes for 4 bars"),
    ({"a": 1}, TypeError, "^frame: by= takes a column's name, a Series or an array of labels, got dict"),
])
def test_by_refuses_labels_that_do_not_fit(by, error, message):
    with pytest.raises(error, match=message):
        wvad.frame(table(), by=by)
