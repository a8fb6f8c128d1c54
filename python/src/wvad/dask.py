"""WVAD of many symbols over a Dask DataFrame, each symbol's whole history
evaluated on one worker, in time order.

Dask is imported when ``frame`` is called, so the package works without it.

Why not ``map_overlap`` over chunks of time: a chunk started at bar k with
an overlap of ``sum_length + avg_length`` bars would sum its first windows
afresh, where the module carries one running sum, ``(previous + entering) -
leaving``, from the first bar of the history on. Every value holds the
rounding of every bar before it, so a chunk that does not start at the
symbol's first bar gives other doubles (and other warm-up values) than the
module; only a whole history evaluated in order gives the module's values.
"""
from __future__ import annotations

from typing import TYPE_CHECKING, Any, Dict, Optional

import numpy as np

from . import _checks
from ._compute import compute_block
from ._frame import _pandas, _price_labels, _shown, plots_frame, symbol_groups
from ._native import PLOT_NAMES

if TYPE_CHECKING:
    import dask.dataframe
    import pandas


def _dask_dataframe() -> Any:
    try:
        import dask.dataframe
    except ImportError:
        raise ImportError("wvad.dask needs Dask (Debian's python3-dask, or pip install 'dask[dataframe]')") from None
    return dask.dataframe


def _meta(meta: "pandas.DataFrame", by: Any, time: Any, by_in_index: bool) -> "pandas.DataFrame":
    """The result's empty frame: the input's index, its `by` column (unless
    the index is the symbol) and `time` column, then the three plots."""
    pandas = _pandas()
    kept = [time] if by_in_index else [by, time]
    out = meta[kept].iloc[:0].copy()
    for name in PLOT_NAMES:
        out[name] = pandas.Series(dtype="float64", index=out.index)
    return out


def _partition(part: "pandas.DataFrame", by: Any, time: Any, by_in_index: bool, labels: Dict[str, Any],
               sum_length: Optional[float], avg_length: Optional[float], engine: str,
               warmup: str) -> "pandas.DataFrame":
    """One partition's symbols, each evaluated on its own in time order (a
    stable sort), the rows kept in the partition's order.

    Nothing of the partition is copied: its symbol and time columns are
    shared by the result, and the three plots are written by the evaluation
    into one (3, n) array that is the result's block of float columns as it
    stands. A worker's fresh memory is costly (Dask's workers return freed
    memory at once, so each new array is new pages), four workers copying at
    once share the machine's memory bandwidth, and pandas copies three
    separate columns into one block at the first selection of columns (a
    groupby's, say)."""
    pandas = _pandas()
    symbols = part.index if by_in_index else part[by]
    times = part[time].to_numpy()
    columns = [(f"column {labels[field]!r}", part[labels[field]]) for field in _checks.PRICE_FIELDS]
    try:
        groups = symbol_groups(f"column {by!r}", symbols, pandas.Index(times, copy=False), True)
    except ValueError:
        _refuse_repeated_times(part, symbols, time)
        raise
    block, _ = compute_block(columns, sum_length, avg_length, engine=engine, warmup=warmup, groups=groups,
                             where=lambda row: _bar_named(symbols, times, row))
    kept = [time] if by_in_index else [by, time]
    # The columns' own arrays, of their own dtypes (categories, times in a zone).
    keys = pandas.DataFrame({name: part[name].array for name in kept}, index=part.index, copy=False)
    return pandas.concat([keys, plots_frame(block, part.index)], axis=1, copy=False)


def _bar_named(symbols: Any, times: np.ndarray, row: int) -> str:
    """A partition's row for a message: its symbol and time."""
    time = pandas_time(times[row]) if times.dtype.kind == "M" else times[row]
    return f"wvad.dask.frame: the bar of {np.asarray(symbols)[row]!r} at {_shown(time)}"


def pandas_time(value: Any) -> Any:
    return _pandas().Timestamp(value)


def _refuse_repeated_times(part: "pandas.DataFrame", symbols: Any, time: Any) -> None:
    """ValueError naming a symbol's repeated time, when there is one (the
    message of `frame` names a row of the partition, which nobody sees)."""
    pandas = _pandas()
    keys = pandas.DataFrame({"symbol": np.asarray(symbols), "time": part[time].to_numpy()})
    repeated = np.flatnonzero(keys.duplicated().to_numpy())
    if repeated.size:
        row = keys.iloc[int(repeated[0])]
        raise ValueError(f"wvad.dask.frame: symbol {row['symbol']!r} has two bars at {_shown(row['time'])} in column "
                         f"{time!r}; each time may hold one bar")


def frame(
    ddf: "dask.dataframe.DataFrame",
    by: Any = "symbol",
    time: Any = "date",
    sum_length: Optional[float] = None,
    avg_length: Optional[float] = None,
    *,
    engine: str = "arrays",
    warmup: str = "keep",
    partitioned: bool = False,
    npartitions: Optional[int] = None,
) -> "dask.dataframe.DataFrame":
    """frame(ddf, by="symbol", time="date", sum_length=None, avg_length=None, *,
    engine="arrays", warmup="keep", partitioned=False, npartitions=None) -> dask.dataframe.DataFrame

    The lazy Dask frame of every symbol's WVAD lines: each symbol's bars
    brought into one partition (a shuffle on `by`), then, on the worker, each
    symbol's whole history evaluated on its own in time order by
    ``wvad.frame`` (many symbols of a partition at once, on threads). Each
    value equals, to the bit, ``wvad.frame`` over that symbol's bars alone,
    or over all the bars in one process with ``by=``, whatever the input's
    row order: the rows are sorted by time within their symbol (a stable
    sort) before they are evaluated.

    ddf
        A Dask DataFrame of bars, one per row: open, high, low, close and
        volume columns (any letter case), the symbol and the time.
    by
        The column of each row's symbol, or the index's name when the
        symbol is the index.
    time
        The column of each bar's time: times or numbers (a CSV's dates
        read with ``parse_dates``), at most one bar per time and symbol.
    sum_length, avg_length, engine, warmup
        As for ``wvad.compute``.
    partitioned
        True when each symbol's rows already lie in one partition (files
        written one group of symbols each, read a file per partition): no
        shuffle. A symbol split over two partitions would then be evaluated
        as two histories. With the symbol as the index and known divisions
        no shuffle is made either way.
    npartitions
        Partitions of the shuffle (default: the input's).

    Returns a lazy Dask DataFrame with the input's index, its `by` column
    (when the symbol is not the index) and `time` column, of their own
    dtypes, then ``WVAD``, ``WVAD Avg`` and ``零线``; the rows of each
    partition as the partition (after the shuffle) holds them. The ``meta`` is built here.

    Why not ``map_overlap`` over chunks of time: the module carries one
    running sum, ``(previous + entering) - leaving``, from the first bar of
    the history on, so every value holds the rounding of every bar since the
    first. A chunk that starts later, however long its overlap, sums its
    first windows afresh and gives other doubles; only a symbol's whole
    history, in order, gives the module's values.

    Raises TypeError when `ddf` is not a Dask DataFrame or the time column
    holds neither times nor numbers, and ValueError for a missing column or
    price column, an unknown engine or warmup, or a length the engine does
    not take; a time repeated within a symbol raises ValueError when the
    graph is computed.
    """
    dd = _dask_dataframe()
    if not isinstance(ddf, dd.DataFrame):
        raise TypeError(f"wvad.dask.frame: ddf: expected a Dask DataFrame, got {type(ddf).__name__}")
    _checks.engine(engine)
    _checks.warmup(warmup)
    if engine == "module":
        _checks.parameters(sum_length, avg_length)
    else:
        _checks.kernel_lengths(sum_length, avg_length)
    meta = ddf._meta
    columns = ", ".join(map(repr, meta.columns))
    by_in_index = by not in meta.columns and by is not None and meta.index.name == by
    if not by_in_index and by not in meta.columns:
        raise ValueError(f"wvad.dask.frame: by={by!r} is neither a column nor the index's name "
                         f"(columns: {columns}; index: {meta.index.name!r})")
    if time not in meta.columns:
        raise ValueError(f"wvad.dask.frame: time={time!r} is not a column (columns: {columns})")
    if meta[time].dtype.kind not in "iufmM":
        raise TypeError(f"wvad.dask.frame: time={time!r}: the column holds {meta[time].dtype} data, not times or "
                        "numbers (read dates with parse_dates, or convert with pandas.to_datetime)")
    if npartitions is not None and (not isinstance(npartitions, int) or isinstance(npartitions, bool)
                                    or npartitions < 1):
        raise ValueError(f"wvad.dask.frame: npartitions: expected a whole number of 1 or more, got {npartitions!r}")
    try:
        labels = _price_labels(meta)
    except ValueError as error:
        raise ValueError(f"wvad.dask.frame: {str(error).removeprefix('frame: ')}") from None

    if by_in_index and ddf.known_divisions:
        grouped = ddf  # a value of the index never spans two partitions
    elif partitioned:
        grouped = ddf
    elif by_in_index:
        grouped = ddf.shuffle(ddf.index, npartitions=npartitions)
    else:
        grouped = ddf.shuffle(by, npartitions=npartitions)
    return grouped.map_partitions(_partition, by, time, by_in_index, labels, sum_length, avg_length, engine,
                                  warmup, meta=_meta(meta, by, time, by_in_index), align_dataframes=False)
