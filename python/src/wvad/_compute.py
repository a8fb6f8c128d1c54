"""WVAD over whole arrays of bars, in one call, one symbol or many."""
from __future__ import annotations

import sys
from typing import Any, List, Optional, Sequence, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _checks
from ._evaluate import Where, bar_number, evaluate, evaluate_block
from ._groups import Groups, by_ids, group_ids
from ._native import PLOT_NAMES, WvadLines


def compute(
    open: ArrayLike,
    high: ArrayLike,
    low: ArrayLike,
    close: ArrayLike,
    volume: ArrayLike,
    sum_length: Optional[float] = None,
    avg_length: Optional[float] = None,
    *,
    engine: str = "arrays",
    warmup: str = "keep",
    by: Optional[ArrayLike] = None,
) -> WvadLines:
    """compute(open, high, low, close, volume, sum_length=None, avg_length=None, *,
    engine="arrays", warmup="keep", by=None) -> WvadLines

    Evaluates WVAD over the bars in one call, as the platform's module does
    when a chart opens, with the module's very doubles: each bar's term is
    ``(close - open) / (high - low) * volume``, or 0 when High does not exceed
    Low by more than 1e-7 (an absolute tolerance, whatever the prices' scale);
    WVAD is the sum of the last ``sum_length`` terms divided by 1000, WVAD Avg
    the mean of the last ``avg_length`` WVAD values, the zero line 0.

    open, high, low, close, volume
        Array-likes of numbers, all of one length, oldest bar first.
        Contiguous float64 arrays are read in place; anything else is
        converted to float64 first. NaN and infinite values are evaluated as
        they are; pd.NA is read as NaN. pandas Series in give Series out,
        named "WVAD", "WVAD Avg" and "零线", with the first Series' index (the
        Series must share it).
    sum_length, avg_length
        SumLength and AvgLength. With neither, the module's defaults (24 and
        6); giving one leaves the other at its default.
    engine
        ``"arrays"`` (the default): the array kernel, which takes whole
        lengths from 1 to 10,000,000 and refuses others with ValueError.
        ``"module"``: the module itself (libwvad.so, beside this file) fed
        through the stand-in host as the ``wvad`` program feeds it, which also
        runs fractional or larger lengths as the module reads them. Both
        give the same values to the bit wherever the kernel runs.
    warmup
        ``"keep"`` (the default): the module's values on every bar.
        ``"nan"``: WVAD is NaN on the first ``lookback`` bars, whose sums
        reached before the first bar, and WVAD Avg on each bar whose average
        still takes in one of those (the first ``lookback + avg_length - 1``).
    by
        Symbol codes, one per bar: each symbol's bars (in their order) are
        evaluated on their own, as if they were its whole history, on
        threads; the values come back in the input's order, each equal to the
        bit to a call over that symbol's bars alone.

    Returns the named tuple ``(wvad, wvad_avg, zero)`` of float64 arrays (or
    Series), one value per bar, with the attribute ``lookback``: the record's
    MaxLookback, how many bars before the first bar the first values read
    (``max(sum_length, avg_length) - 1`` for whole lengths; 0 without bars).
    Empty input gives empty arrays.

    Raises TypeError for data that is not numeric and ValueError for columns
    of different lengths, arrays that are not one-dimensional, more than
    2,147,483,647 bars, a length that is not finite or below 1 (or, with the
    default engine, not covered; with the module, one whose warm-up would
    sum more than 300,000,000 values, min(bars, L) windows of L values a
    length L), an unknown engine or warmup, or a bar that the ``wvad``
    program refuses in a file: a high below its low, or a negative volume
    (``bar 7: high 10.0 is below low 11.0; ...``). NaN breaks neither rule.

    Ctrl-C stops either engine within a second.

    The interpreter lock is released while either engine runs.
    """
    named = list(zip(_checks.PRICE_FIELDS, (open, high, low, close, volume)))
    index = _series_index(named)
    lines = compute_named(named, sum_length, avg_length, engine=engine, warmup=warmup, by=by)
    if index is None:
        return lines
    return as_series(lines, index)


def _series_index(columns: Sequence[Tuple[str, Any]]) -> Any:
    """The index of the Series among the columns (None without one); all
    Series must share it."""
    pandas = sys.modules.get("pandas")
    if pandas is None:
        return None
    index, first = None, None
    for name, values in columns:
        if not isinstance(values, pandas.Series):
            continue
        if index is None:
            index, first = values.index, name
        elif not values.index.equals(index):
            raise ValueError(f"{name}: its index differs from {first}'s; give Series on one index")
    return index


def as_series(lines: WvadLines, index: Any) -> WvadLines:
    """The lines as Series on `index`, named as the module names its plots."""
    import pandas

    return WvadLines(*(pandas.Series(values, index=index, name=name) for name, values in zip(PLOT_NAMES, lines)),
                     lookback=lines.lookback)


def _checked(
    columns: Sequence[Tuple[str, Any]],
    sum_length: Optional[float],
    avg_length: Optional[float],
    engine: str,
    by: Optional[ArrayLike],
    groups: Optional[Groups],
) -> Tuple[List[np.ndarray], Groups]:
    """The price columns checked and the rows' groups (`groups`, else those of `by`)."""
    _checks.engine(engine)
    if engine == "module":
        _checks.parameters(sum_length, avg_length)
    else:
        _checks.kernel_lengths(sum_length, avg_length)
    arrays = _checks.price_columns(columns)
    count = len(arrays[0])
    if groups is None:
        groups = Groups.whole(count) if by is None else by_ids(group_ids("by", by, count))
    return arrays, groups


def compute_named(
    columns: Sequence[Tuple[str, Any]],
    sum_length: Optional[float],
    avg_length: Optional[float],
    *,
    engine: str = "arrays",
    warmup: str = "keep",
    by: Optional[ArrayLike] = None,
    groups: Optional[Groups] = None,
    where: Where = bar_number,
) -> WvadLines:
    """compute() over the five price columns, each named for the messages;
    `groups` (from a frame's checks) in place of `by`; `where` names a bar."""
    arrays, groups = _checked(columns, sum_length, avg_length, engine, by, groups)
    return WvadLines(*evaluate(arrays, groups, engine, sum_length, avg_length, warmup, where))


def compute_block(
    columns: Sequence[Tuple[str, Any]],
    sum_length: Optional[float],
    avg_length: Optional[float],
    *,
    engine: str,
    warmup: str,
    groups: Groups,
    where: Where = bar_number,
) -> Tuple[np.ndarray, int]:
    """compute_named's lines as the rows of one (3, n) float64 array, and
    the look-back: a frame's block of the three plots."""
    arrays, groups = _checked(columns, sum_length, avg_length, engine, None, groups)
    return evaluate_block(arrays, groups, engine, sum_length, avg_length, warmup, where)
