"""The module over a pandas DataFrame of bars."""
from __future__ import annotations

from typing import TYPE_CHECKING, Any, Dict, Optional

import numpy as np

from . import _checks
from ._compute import compute_block
from ._groups import Groups, by_ids, checked_codes, hashed_ids, run_bounds
from ._native import PLOT_NAMES

if TYPE_CHECKING:
    import pandas


def _pandas() -> Any:
    try:
        import pandas
    except ImportError:
        raise ImportError("wvad.frame needs pandas (pip install pandas, or Debian's python3-pandas)") from None
    return pandas


def _price_labels(df: "pandas.DataFrame") -> Dict[str, Any]:
    """The column label of each price field, matched in any letter case."""
    found: Dict[str, Any] = {}
    for label in df.columns:
        if not isinstance(label, str):
            continue
        field = label.lower()
        if field not in _checks.PRICE_FIELDS:
            continue
        if field in found:
            raise ValueError(f"frame: columns {found[field]!r} and {label!r} both name {field}")
        found[field] = label
    missing = [field for field in _checks.PRICE_FIELDS if field not in found]
    if missing:
        have = ", ".join(repr(label) for label in df.columns) or "none"
        raise ValueError(f"frame: no {'/'.join(missing)} column (columns: {have})")
    return found


def _is_time_like(index: "pandas.Index") -> bool:
    """Times or numbers, which must run in order; other labels (symbols,
    text) are taken as they stand."""
    if getattr(index, "nlevels", 1) > 1:
        return all(_is_time_like(index.get_level_values(level)) for level in range(index.nlevels))
    return index.dtype.kind in "iufmM" or type(index).__name__ == "PeriodIndex"


def _time_ranks(times: "pandas.Index") -> np.ndarray:
    """Numbers in the times' order, equal for equal times: signed integers and
    times (NaT first) as their 64-bit values, other times their ranks."""
    pandas = _pandas()
    if getattr(times, "nlevels", 1) == 1 and isinstance(times.dtype, np.dtype) and times.dtype.kind in "iMm":
        return times.to_numpy().view(np.int64)
    ranks, _ = pandas.factorize(times, sort=True)
    return ranks.astype(np.int64, copy=False)


def _shown(label: Any) -> str:
    """A time as people write it: a day without its midnight."""
    text = str(label)
    return text[:-9] if text.endswith(" 00:00:00") else text


def _check_times(times: "pandas.Index", ranks: np.ndarray, groups: Groups, per_symbol: str) -> None:
    """ValueError at the first row (in the input's order) whose time is not
    after the one before it in its group."""
    ordered = ranks if groups.order is None else ranks[groups.order]
    # Compared, not subtracted: a difference of two 64-bit times may overflow.
    later, earlier = ordered[1:], ordered[:-1]
    same_group = np.ones(len(later), dtype=bool)
    same_group[groups.bounds[1:-1] - 1] = False
    for faulty, what in ((later < earlier, "decreases"), (later == earlier, "repeats")):
        rows = np.flatnonzero(faulty & same_group) + 1
        if rows.size == 0:
            continue
        at = rows if groups.order is None else groups.order[rows]
        before = at - 1 if groups.order is None else groups.order[rows - 1]
        first = int(np.argmin(at))
        position, previous = int(at[first]), int(before[first])
        if what == "decreases":
            raise ValueError(f"frame: the index decreases at position {position} ({_shown(times[position])} after "
                             f"{_shown(times[previous])} at position {previous}){per_symbol}; the rows must be in time "
                             "order: pass sort=True to sort them")
        raise ValueError(f"frame: the index repeats {_shown(times[position])} at position {position} (as at position "
                         f"{previous}){per_symbol}; each time may hold one bar")


def _groups(df: "pandas.DataFrame", by: Optional[Any], level: Optional[Any], sort: bool) -> Groups:
    """The rows' groups (one without by=/level=), the index checked for time
    order (sorted when `sort`), each symbol on its own."""
    if by is not None and level is not None:
        raise ValueError("frame: give by= or level=, not both")
    index = df.index
    if by is not None:
        if by not in df.columns:
            raise ValueError(f"frame: by={by!r} is not a column (columns: {', '.join(map(repr, df.columns))})")
        return symbol_groups(f"column {by!r}", df[by], index, sort)
    if level is not None:
        if index.nlevels < 2:
            raise ValueError(f"frame: level={level!r} needs an index of several levels, this one has one")
        try:
            position = _level_position(index, level)
        except (KeyError, IndexError):
            raise ValueError(f"frame: level={level!r} is not a level of the index "
                             f"(levels: {list(index.names)})") from None
        # The index's own codes of the level: its symbols told apart without hashing them.
        symbols = _pandas().Categorical.from_codes(index.codes[position], categories=index.levels[position])
        return symbol_groups(f"level {level!r}", symbols, index.droplevel(position), sort)
    if index.nlevels > 1:
        raise ValueError(f"frame: the index has {index.nlevels} levels {list(index.names)}: name the symbol "
                         "with by= (a column) or level= (an index level), so each symbol is evaluated on its "
                         "own")
    return timed_groups(index, None, sort)


def _level_position(index: "pandas.MultiIndex", level: Any) -> int:
    """The position of `level`, a name or a position, as pandas reads it."""
    names = list(index.names)
    if level in names:
        if names.count(level) > 1:
            raise ValueError(f"frame: level={level!r} names {names.count(level)} levels of the index: give its "
                             "position")
        return names.index(level)
    if isinstance(level, (int, np.integer)) and not isinstance(level, bool) and -index.nlevels <= level < index.nlevels:
        return int(level) % index.nlevels
    raise KeyError(level)


def _increasing_within(times: "pandas.Index", bounds: np.ndarray) -> bool:
    """True when the times increase within each group of rows
    [bounds[g], bounds[g + 1]), or are labels taken as they stand; False
    also where that is not told this quickly (times that are not 64-bit)."""
    if not _is_time_like(times):
        return True
    if getattr(times, "nlevels", 1) > 1 or not isinstance(times.dtype, np.dtype) or times.dtype.kind not in "iMm":
        return False
    ranks = _time_ranks(times)
    # Every step that does not increase must be a symbol's first row.
    steps = np.flatnonzero(ranks[1:] <= ranks[:-1]) + 1
    return bool(np.isin(steps, bounds[1:-1]).all())


def symbol_groups(name: str, codes: Any, times: "pandas.Index", sort: bool) -> Groups:
    """timed_groups(times, group_ids(name, codes, len(times)), sort), found
    in two passes over the rows when each symbol's rows are one run already
    in time order (files of whole symbols, tables grouped by symbol), as
    most are: no number per row and no ordering of them."""
    count = len(times)
    array = checked_codes(name, codes, count)
    bounds = run_bounds(array)
    if bounds is not None and _increasing_within(times, bounds):
        return Groups(None, bounds)
    return timed_groups(times, hashed_ids(name, array), sort)


def timed_groups(times: "pandas.Index", ids: Optional[np.ndarray], sort: bool) -> Groups:
    """The groups of `ids` (None: one history), each in time order: checked
    when `times` are times or numbers, sorted first when `sort`."""
    count = len(times)
    per_symbol = "" if ids is None else " within its symbol"
    if not _is_time_like(times) or count == 0:
        return Groups.whole(count) if ids is None else by_ids(ids)
    ranks = _time_ranks(times)
    if ids is None:
        ids = np.zeros(count, dtype=np.int64)
    groups = by_ids(ids, ranks if sort else None)
    _check_times(times, ranks, groups, per_symbol)
    return groups


def frame(
    df: "pandas.DataFrame",
    sum_length: Optional[float] = None,
    avg_length: Optional[float] = None,
    *,
    engine: str = "arrays",
    warmup: str = "keep",
    by: Optional[Any] = None,
    level: Optional[Any] = None,
    sort: bool = False,
) -> "pandas.DataFrame":
    """frame(df, sum_length=None, avg_length=None, *, engine="arrays", warmup="keep",
    by=None, level=None, sort=False) -> pandas.DataFrame

    Evaluates WVAD over the bars of a DataFrame, one bar per row, as
    ``wvad.compute`` does (the same ÷1000 scaling, 1e-7 range tolerance and
    warm-up).

    df
        A DataFrame with open, high, low, close and volume columns, their
        names in any letter case; other columns are ignored. An index of
        times or numbers is the bars' time: it must increase, as the ``wvad``
        program requires of a file's rows. An index of other labels (symbols,
        text) is taken as it stands.
    sum_length, avg_length, engine, warmup
        As for ``compute``.
    by, level
        The column (``by=``) or index level (``level=``) naming each row's
        symbol: each symbol's rows are evaluated on their own, on threads,
        their times checked (and sorted) within the symbol; the rest of the
        index is then the time. An index of several levels needs one of them.
    sort
        Sort each symbol's rows by time before evaluating, in place of
        refusing rows out of order. The result keeps the input's row order.

    Returns a DataFrame with the input's index and one column per plot, named
    as the module names them: ``WVAD``, ``WVAD Avg`` and ``零线`` (the zero
    line). ``result.attrs["lookback"]`` is the record's MaxLookback.

    Raises TypeError when ``df`` is not a DataFrame or a column is not
    numeric; ValueError when a price column is missing or named twice, when
    the times decrease (without ``sort=True``) or repeat, naming the first
    such position, or for an index of several levels without by=/level=.
    """
    pandas = _pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"frame: expected a pandas DataFrame, got {type(df).__name__}")
    labels = _price_labels(df)
    columns = [(f"column {labels[field]!r}", df[labels[field]]) for field in _checks.PRICE_FIELDS]
    groups = _groups(df, by, level, bool(sort))
    block, lookback = compute_block(columns, sum_length, avg_length, engine=engine, warmup=warmup, groups=groups)
    out = plots_frame(block, df.index)
    out.attrs["lookback"] = lookback
    return out


def plots_frame(block: np.ndarray, index: "pandas.Index") -> "pandas.DataFrame":
    """The plots' (3, n) block as a frame's one block of float columns, on
    `index`, without a copy."""
    return _pandas().DataFrame(block.T, index=index, columns=list(PLOT_NAMES), copy=False)
