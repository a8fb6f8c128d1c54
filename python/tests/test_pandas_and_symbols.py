"""Series in, Series out; the warm-up blanked on request; frame's checks of
the index; many symbols in one call equal to one call per symbol."""
from __future__ import annotations

import re

import numpy as np
import pandas as pd
import pytest

import wvad
from conftest import FIELDS, assert_same_bits, daily_bars


def bars_frame(bars, index=None):
    return pd.DataFrame({field: bars[field] for field in FIELDS}, index=index)


def test_series_in_series_out_with_the_index_and_lookback(random_bars, engine):
    index = pd.date_range("2020-01-01", periods=300, name="date")
    series = [pd.Series(random_bars[field], index=index) for field in FIELDS]
    lines = wvad.compute(*series, sum_length=10, avg_length=3, engine=engine)
    arrays = wvad.compute(*random_bars.values(), sum_length=10, avg_length=3, engine=engine)
    assert isinstance(arrays.wvad, np.ndarray) and lines.lookback == arrays.lookback == 9
    for name, line, array in zip(wvad.PLOT_NAMES, lines, arrays):
        assert isinstance(line, pd.Series) and line.name == name and line.index.equals(index)
        assert_same_bits(line.to_numpy(), array, name)
    wvad_line, wvad_avg, zero = lines  # the three lines unpack as before
    assert wvad.frame(bars_frame(random_bars, index), engine=engine).attrs["lookback"] == 23
    with pytest.raises(ValueError, match="^close: its index differs from open's"):
        wvad.compute(*series[:3], series[3].reset_index(drop=True), series[4])


def test_pd_na_is_read_as_nan(engine):
    prices = {"open": [1.0, 2.0, 3.0], "high": [2.0, 3.0, 4.0], "low": [0.5, 1.0, 2.0], "close": [1.5, 2.5, 3.5],
              "volume": [10.0, 20.0, 30.0]}
    with_na = dict(prices, close=pd.array([1.5, None, 3.5], dtype="Float64"))
    with_nan = dict(prices, close=[1.5, np.nan, 3.5])
    expected = wvad.compute(*with_nan.values(), sum_length=2, avg_length=2, engine=engine)
    for got in (wvad.compute(*with_na.values(), sum_length=2, avg_length=2, engine=engine),
                wvad.compute(*dict(prices, close=np.array([1.5, pd.NA, 3.5], dtype=object)).values(),
                             sum_length=2, avg_length=2, engine=engine)):
        for name, a, b in zip(wvad.PLOT_NAMES, got, expected):
            assert_same_bits(a, b, name)
    out = wvad.frame(pd.DataFrame(with_na), sum_length=2, avg_length=2, engine=engine)
    assert_same_bits(out["WVAD"].to_numpy(), expected.wvad)
    stream = wvad.Stream(engine=engine)
    assert np.isnan(stream.append(1.0, 2.0, 0.5, pd.NA, 10.0).wvad)


@pytest.mark.parametrize("sum_length, avg_length, blank_wvad, blank_avg", [
    (5, 3, 4, 6),   # look-back 4: the average reads WVAD back to bar i - 2
    (2, 6, 5, 10),  # the average's length sets the look-back
    (1, 1, 0, 0),   # nothing reads before the first bar
])
def test_warmup_nan_blanks_what_reads_before_the_first_bar(random_bars, engine, sum_length, avg_length, blank_wvad,
                                                            blank_avg):
    kept = wvad.compute(*random_bars.values(), sum_length=sum_length, avg_length=avg_length, engine=engine)
    blanked = wvad.compute(*random_bars.values(), sum_length=sum_length, avg_length=avg_length, engine=engine,
                           warmup="nan")
    assert blanked.lookback == kept.lookback == blank_wvad
    for got, keep, first in ((blanked.wvad, kept.wvad, blank_wvad), (blanked.wvad_avg, kept.wvad_avg, blank_avg)):
        assert np.isnan(got[:first]).all() and not np.isnan(keep[:first]).any()
        assert_same_bits(got[first:], keep[first:])


def test_warmup_nan_by_symbol_blanks_each_symbol_start(random_bars):
    codes = np.repeat(["a", "b"], 150)
    lines = wvad.compute(*random_bars.values(), sum_length=4, avg_length=2, warmup="nan", by=codes)
    blanked = np.flatnonzero(np.isnan(lines.wvad))
    assert list(blanked) == [0, 1, 2, 150, 151, 152]


def symbols_frame(symbols, bars_each):
    """Symbols' bars interleaved row by row, each symbol's rows in time order."""
    parts = []
    for number in range(symbols):
        bars = daily_bars(bars_each - number, seed=100 + number)
        part = bars_frame(bars, pd.date_range("2021-01-01", periods=bars_each - number, name="time"))
        parts.append(part.assign(symbol=f"S{number}", turn=np.arange(len(part))))
    return pd.concat(parts).sort_values(["turn", "symbol"], kind="stable").drop(columns="turn")


@pytest.mark.parametrize("warmup", ["keep", "nan"])
@pytest.mark.parametrize("grouped", [False, True], ids=["interleaved", "grouped"])
def test_many_symbols_equal_one_call_each(engine, warmup, grouped):
    """Symbols as strings, categories (told apart by their codes) and an index
    level (by the index's codes); rows interleaved, or in one run a symbol,
    which is found without hashing every row."""
    df = symbols_frame(6, 200)
    if grouped:
        df = df.sort_values("symbol", kind="stable")
    categories = df.assign(symbol=df["symbol"].astype("category"))
    keywords = {"sum_length": 7, "avg_length": 3, "engine": engine, "warmup": warmup}
    prices = [df[field].to_numpy() for field in FIELDS]
    together = wvad.compute(*prices, by=df["symbol"].to_numpy(), **keywords)
    assert together.lookback == 6
    lines = {
        "by= strings": together,
        "by= categories": wvad.compute(*prices, by=categories["symbol"], **keywords),
        "frame by= strings": wvad.frame(df, by="symbol", **keywords),
        "frame by= categories": wvad.frame(categories, by="symbol", **keywords),
        "frame level=": wvad.frame(df.set_index("symbol", append=True), level="symbol", **keywords),
        "frame level= 0": wvad.frame(df.set_index("symbol", append=True).swaplevel(), level=0, **keywords),
    }
    assert lines["frame by= categories"].index.equals(df.index)
    for symbol, rows in df.groupby("symbol").indices.items():
        alone = wvad.compute(*(values[rows] for values in prices), **keywords)
        for how, got in lines.items():
            for name, own in zip(wvad.PLOT_NAMES, alone):
                line = got[name] if isinstance(got, pd.DataFrame) else got[wvad.PLOT_NAMES.index(name)]
                assert_same_bits(np.asarray(line)[rows], own, f"{symbol} {name} ({how})")


@pytest.mark.parametrize("lengths", [(24, 6), (1, 1), (3000, 3), (5, 3000)])
def test_one_long_history_over_threads_equals_the_module(lengths):
    """Long enough that the kernel computes it in chunks of 32,768 bars on
    several threads: non-finite bars on both sides of the chunks' seams and
    a sum that overflows across one."""
    bars = daily_bars(140_000, seed=11)
    for bar, field, value in [(32_767, "close", np.nan), (32_768, "volume", np.inf), (65_536, "low", -np.inf),
                              (98_303, "low", np.nan), (131_072, "open", np.nan)]:
        bars[field][bar] = value
    for bar in (98_300, 98_310):
        bars["open"][bar], bars["high"][bar], bars["low"][bar] = 8.0, 12.0, 8.0
        bars["close"][bar], bars["volume"][bar] = 12.0, 1e308
    sum_length, avg_length = lengths
    kernel = wvad.compute(*bars.values(), sum_length=sum_length, avg_length=avg_length)
    module = wvad.compute(*bars.values(), sum_length=sum_length, avg_length=avg_length, engine="module")
    assert kernel.lookback == module.lookback
    assert_same_bits(kernel.wvad, module.wvad, "wvad")
    assert_same_bits(kernel.wvad_avg, module.wvad_avg, "wvad_avg")


def test_symbols_over_many_threads_equal_one_call_each():
    """Enough bars that the kernel spreads the symbols over threads."""
    rng = np.random.default_rng(3)
    bars = daily_bars(400_000, seed=5)
    codes = rng.integers(0, 40, size=400_000)
    together = wvad.compute(*bars.values(), by=codes)
    for code in (0, 17, 39):
        rows = np.flatnonzero(codes == code)
        alone = wvad.compute(*(values[rows] for values in bars.values()))
        assert_same_bits(together.wvad[rows], alone.wvad, f"symbol {code}")
        assert_same_bits(together.wvad_avg[rows], alone.wvad_avg, f"symbol {code}")


@pytest.mark.parametrize("arrangement", ["runs of ints", "runs of text", "a symbol in two runs", "interleaved"])
def test_symbol_codes_however_arranged_equal_one_call_each(arrangement):
    """Rows grouped by symbol are numbered without hashing; any other
    arrangement falls back to factorizing: both give each symbol its bars."""
    bars = daily_bars(120, seed=9)
    codes = {"runs of ints": np.repeat([7, 3, 5], 40),
             "runs of text": np.repeat(np.array(["b", "a", "c"]), 40),
             "a symbol in two runs": np.repeat([7, 3, 7], 40),
             "interleaved": np.tile([7, 3, 5], 40)}[arrangement]
    together = wvad.compute(*bars.values(), sum_length=5, avg_length=2, by=codes)
    for code in np.unique(codes):
        rows = np.flatnonzero(codes == code)
        alone = wvad.compute(*(values[rows] for values in bars.values()), sum_length=5, avg_length=2)
        assert_same_bits(together.wvad[rows], alone.wvad, f"symbol {code}")
        assert_same_bits(together.wvad_avg[rows], alone.wvad_avg, f"symbol {code}")


@pytest.mark.parametrize("times", [
    pd.Index(np.arange(300, dtype=np.int64) * 60, name="time"),
    pd.date_range("2021-01-01", periods=300, name="time", tz="UTC"),
])
def test_frame_orders_integer_and_zoned_times(random_bars, times):
    ordered = bars_frame(random_bars, times)
    shuffled = ordered.iloc[np.r_[0:100, 150:300, 100:150]]
    with pytest.raises(ValueError, match=r"^frame: the index decreases at position 250 "):
        wvad.frame(shuffled)
    out = wvad.frame(shuffled, sort=True)
    assert_same_bits(out.sort_index()["WVAD"].to_numpy(), wvad.frame(ordered)["WVAD"].to_numpy())


def test_frame_refuses_times_out_of_order_unless_sorted(random_bars):
    times = pd.date_range("2021-01-01", periods=300, name="time")
    ordered = bars_frame(random_bars, times)
    shuffled = ordered.iloc[np.r_[0:100, 150:300, 100:150]]
    with pytest.raises(ValueError, match=r"^frame: the index decreases at position 250 "
                                         r"\(2021-04-11 after 2021-10-27 at position 249\).*pass sort=True"):
        wvad.frame(shuffled)
    out = wvad.frame(shuffled, sort=True)
    assert out.index.equals(shuffled.index)
    assert_same_bits(out.sort_index()["WVAD"].to_numpy(), wvad.frame(ordered)["WVAD"].to_numpy())

    repeated = bars_frame(random_bars, times[np.r_[0:40, 39:299]])
    for sort in (False, True):
        with pytest.raises(ValueError, match=r"^frame: the index repeats .* at position 40 \(as at position 39\)"):
            wvad.frame(repeated, sort=sort)


def test_frame_checks_times_within_each_symbol():
    df = symbols_frame(2, 20)
    wvad.frame(df, by="symbol")  # each symbol's times increase, though the index as a whole does not
    backwards = df.iloc[[0, 1, 4, 3, 2, *range(5, len(df))]]  # S0 t2 before S0 t1
    with pytest.raises(ValueError, match=r"^frame: the index decreases at position 4 .* within its symbol"):
        wvad.frame(backwards, by="symbol")


@pytest.mark.parametrize("second, sort, message", [
    (np.arange(20), False, None),  # the second symbol starts over at the first day
    (np.arange(19, 39), False, None),  # and at the first symbol's last day
    (np.r_[0:5, 6, 5, 7:20], False, r"^frame: the index decreases at position 26 .* within its symbol"),
    (np.r_[0:5, 6, 5, 7:20], True, None),
    (np.r_[0:6, 5:19], True, r"^frame: the index repeats .* at position 26 \(as at position 25\) within its symbol"),
])
def test_symbols_in_runs_are_checked_within_each_run(second, sort, message):
    """Rows grouped by symbol, as files of whole symbols are: a time may go
    back or repeat where a symbol starts, not within one."""
    days = pd.date_range("2021-01-01", periods=40, name="time")
    first = bars_frame(daily_bars(20, seed=1), days[:20]).assign(symbol="S0")
    df = pd.concat([first, bars_frame(daily_bars(20, seed=2), days[second]).assign(symbol="S1")])
    if message:
        with pytest.raises(ValueError, match=message):
            wvad.frame(df, by="symbol", sort=sort)
        return
    out = wvad.frame(df, by="symbol", sort=sort)
    assert out.index.equals(df.index)
    for symbol in ("S0", "S1"):
        rows = (df["symbol"] == symbol).to_numpy()
        alone = wvad.frame(df[rows].sort_index())
        for name in wvad.PLOT_NAMES:
            assert_same_bits(out[name].to_numpy()[rows][np.argsort(df.index[rows], kind="stable")],
                             alone[name].to_numpy(), f"{symbol} {name}")


@pytest.mark.parametrize("keywords, message", [
    ({}, "frame: the index has 2 levels ['symbol', 'time']: name the symbol with by= (a column) or level= "
         "(an index level)"),
    ({"by": "ticker"}, "frame: by='ticker' is not a column"),
    ({"level": "ticker"}, "frame: level='ticker' is not a level of the index"),
    ({"by": "close", "level": "symbol"}, "frame: give by= or level=, not both"),
])
def test_frame_refuses_a_symbol_index_without_by(keywords, message):
    df = symbols_frame(2, 10).set_index("symbol", append=True).swaplevel()
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        wvad.frame(df, **keywords)
