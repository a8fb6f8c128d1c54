"""The module over a pandas DataFrame of bars."""
from __future__ import annotations

import datetime
import re
from typing import TYPE_CHECKING, Any, Dict, Optional, Tuple

import numpy as np

from . import _checks, _wvad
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


def _is_text(values: Any) -> bool:
    """Text, as a column or an index of strings holds it."""
    dtype = getattr(values, "dtype", None)
    return dtype is not None and (dtype.kind in "OSU" or getattr(dtype, "name", "") == "string")


def reads_as_times(values: Any) -> bool:
    """True for text whose first item a bar file could give as its time."""
    if not _is_text(values) or len(values) == 0:
        return False
    first = values[0]
    return isinstance(first, str) and _wvad.reads_as_time(first)


def _holds_date_objects(values: Any) -> bool:
    """Python dates or datetimes in an object column (as .dt.date gives)."""
    dtype = getattr(values, "dtype", None)
    return dtype is not None and dtype.kind == "O" and len(values) > 0 and isinstance(values[0], datetime.date)


def _parsed_keys(texts: Any, what: str, beside_date: bool = False) -> np.ndarray:
    """Text times as the reader reads a file's time column, as numbers in
    their order (equal for equal times); ValueError naming the position of a
    text that is none."""
    items = list(texts)
    for position, item in enumerate(items):
        if not isinstance(item, str):
            raise ValueError(f"frame: {what} holds times as text, but not at position {position} ({item!r}); "
                             "give the times as datetimes (pandas.to_datetime)")
    try:
        seconds, nanos = _wvad.read_time_texts(items, f"frame: {what}, position", "the time", beside_date)
    except ValueError as error:
        # The reader's advice names the program's options, which frame has not.
        reason = re.sub(r"( of the file)? decides; give --date-order .*$", " decides", str(error))
        raise ValueError(f"{reason} (give the times as datetimes with pandas.to_datetime to read them otherwise)"
                         ) from None
    if len(seconds) == 0:
        return seconds
    order = np.lexsort((nanos, seconds))
    step = np.ones(len(order), dtype=np.int64)
    step[0] = 0
    step[1:] = (seconds[order][1:] != seconds[order][:-1]) | (nanos[order][1:] != nanos[order][:-1])
    keys = np.empty(len(order), dtype=np.int64)
    keys[order] = np.cumsum(step)
    return keys


def _time_keys(times: "pandas.Index", what: str = "the index", beside_date: bool = False) -> Optional[np.ndarray]:
    """Numbers in the times' order, equal for equal times, when `times` are
    times, numbers or text that reads as times (as the reader reads it);
    None for other labels, which are taken as they stand."""
    if _is_time_like(times):
        return _time_ranks(times)
    if getattr(times, "nlevels", 1) == 1 and reads_as_times(times):
        return _parsed_keys(times, what, beside_date)
    if getattr(times, "nlevels", 1) == 1 and _holds_date_objects(times):
        try:
            return _time_ranks(_pandas().DatetimeIndex(_pandas().to_datetime(list(times))))
        except (TypeError, ValueError) as error:
            raise ValueError(f"frame: {what} holds dates, but not only dates ({error}); give them as datetimes "
                             "(pandas.to_datetime)") from None
    return None


def _shown(label: Any) -> str:
    """A time as people write it: a day without its midnight."""
    text = str(label)
    return text[:-9] if text.endswith(" 00:00:00") else text


def _check_times(times: Any, ranks: np.ndarray, groups: Groups, per_symbol: str, what: str = "the index") -> None:
    """ValueError at the first row (in the input's order) whose time is not
    after the one before it in its group."""
    ordered = ranks if groups.order is None else ranks[groups.order]
    # Compared, not subtracted: a difference of two 64-bit times may overflow.
    later, earlier = ordered[1:], ordered[:-1]
    same_group = np.ones(len(later), dtype=bool)
    same_group[groups.bounds[1:-1] - 1] = False
    for faulty, fault in ((later < earlier, "decreases"), (later == earlier, "repeats")):
        rows = np.flatnonzero(faulty & same_group) + 1
        if rows.size == 0:
            continue
        at = rows if groups.order is None else groups.order[rows]
        before = at - 1 if groups.order is None else groups.order[rows - 1]
        first = int(np.argmin(at))
        position, previous = int(at[first]), int(before[first])
        if fault == "decreases":
            newest_first = " (they run newest first)" if ordered[0] > ordered[-1] and not per_symbol else ""
            raise ValueError(f"frame: {what} decreases at position {position} ({_shown(times[position])} after "
                             f"{_shown(times[previous])} at position {previous}){per_symbol}; the rows must be in time "
                             f"order{newest_first}: pass sort=True to sort them")
        raise ValueError(f"frame: {what} repeats {_shown(times[position])} at position {position} (as at position "
                         f"{previous}){per_symbol}; each time may hold one bar")


# A time column's names, as the reader knows them in a header: whole times
# first, then a date (with a time of day beside it when there is one).
_TIME_COLUMNS = ("datetime", "date/time", "date time", "timestamp")
_DATE_COLUMNS = ("date", "日期")
_CLOCK_COLUMN = "time"


def _row_times(df: "pandas.DataFrame") -> Tuple[Any, str, bool]:
    """(times, what, beside_date): the rows' times and how messages name
    them. The index, unless it is a plain row count (a RangeIndex) and a
    column holds the times, as a frame read without index_col has them."""
    pandas = _pandas()
    index = df.index
    if not isinstance(index, pandas.RangeIndex):
        return index, "the index", False
    named: Dict[str, Any] = {}
    for label in df.columns:
        if not isinstance(label, str):
            continue
        name = label.strip().lower()
        if name in named and name in (*_TIME_COLUMNS, *_DATE_COLUMNS, _CLOCK_COLUMN):
            raise ValueError(f"frame: columns {named[name]!r} and {label!r} both name the time; give the times as "
                             "the index (df.set_index)")
        named[name] = label
    for name in _TIME_COLUMNS:
        if name in named:
            return pandas.Index(df[named[name]], copy=False), f"column {named[name]!r}", False
    dates = next((named[name] for name in _DATE_COLUMNS if name in named), None)
    clock = named.get(_CLOCK_COLUMN)
    if dates is not None and clock is not None and _is_text(df[dates]) and _is_text(df[clock]):
        joined = df[dates].astype(str) + " " + df[clock].astype(str)
        return pandas.Index(joined, copy=False), f"columns {dates!r} and {clock!r}", True
    chosen = clock if clock is not None else dates
    if chosen is None:
        return index, "the index", False
    return pandas.Index(df[chosen], copy=False), f"column {chosen!r}", False


def _symbol_codes(df: "pandas.DataFrame", by: Any) -> Tuple[str, Any]:
    """(name, codes) of by=: a column's name, or a Series or an array of
    one label per row."""
    pandas = _pandas()
    if isinstance(by, pandas.Series):
        if not by.index.equals(df.index):
            raise ValueError("frame: by= is a Series on another index than the frame's; give one on the frame's "
                             "index, or its values (by=series.to_numpy())")
        return "by= (a Series)", by
    if pandas.api.types.is_list_like(by) and not isinstance(by, (tuple, dict, set)):
        return "by= (an array)", by
    try:
        present = by in df.columns
    except TypeError:
        raise TypeError(f"frame: by= takes a column's name, a Series or an array of labels, got "
                        f"{type(by).__name__}") from None
    if not present:
        raise ValueError(f"frame: by={by!r} is not a column (columns: {', '.join(map(repr, df.columns))})")
    return f"column {by!r}", df[by]


def _refuse_time_level(index: "pandas.MultiIndex", position: int, level: Any) -> None:
    """ValueError when the level= named holds times (as datetimes or as text
    that reads as times): the symbol level belongs there."""
    values = index.levels[position]
    if not (values.dtype.kind in "mM" or type(values).__name__ == "PeriodIndex" or reads_as_times(values)
            or _holds_date_objects(values)):
        return
    others = [name if name is not None else at for at, name in enumerate(index.names) if at != position]
    named = f"level={others[0]!r}" if len(others) == 1 else f"one of the levels {others}"
    shown = f" ({_shown(values[0])}, ...)" if len(values) else ""
    raise ValueError(f"frame: level={level!r} holds times{shown}, not symbols; name the symbol level: {named}")


def _groups(df: "pandas.DataFrame", by: Optional[Any], level: Optional[Any], sort: bool) -> Groups:
    """The rows' groups (one without by=/level=), the times checked for time
    order (sorted when `sort`), each symbol on its own."""
    if by is not None and level is not None:
        raise ValueError("frame: give by= or level=, not both")
    index = df.index
    if by is not None:
        name, codes = _symbol_codes(df, by)
        times, what, beside_date = _row_times(df)
        return symbol_groups(name, codes, times, sort, what, beside_date)
    if level is not None:
        if index.nlevels < 2:
            raise ValueError(f"frame: level={level!r} needs an index of several levels, this one has one")
        try:
            position = _level_position(index, level)
        except (KeyError, IndexError):
            raise ValueError(f"frame: level={level!r} is not a level of the index "
                             f"(levels: {list(index.names)})") from None
        _refuse_time_level(index, position, level)
        # The index's own codes of the level: its symbols told apart without hashing them.
        symbols = _pandas().Categorical.from_codes(index.codes[position], categories=index.levels[position])
        return symbol_groups(f"level {level!r}", symbols, index.droplevel(position), sort)
    if index.nlevels > 1:
        raise ValueError(f"frame: the index has {index.nlevels} levels {list(index.names)}: name the symbol "
                         "with by= (a column) or level= (an index level), so each symbol is evaluated on its "
                         "own")
    times, what, beside_date = _row_times(df)
    return timed_groups(times, None, sort, what, beside_date)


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


def _increasing_within(times: Any, keys: Optional[np.ndarray], bounds: np.ndarray) -> bool:
    """True when the times increase within each group of rows
    [bounds[g], bounds[g + 1]), or are labels taken as they stand (`keys`
    None); False also where that is not told this quickly (times that are
    not 64-bit)."""
    if keys is None:
        return True
    if getattr(times, "nlevels", 1) > 1:
        return False
    # Every step that does not increase must be a symbol's first row.
    steps = np.flatnonzero(keys[1:] <= keys[:-1]) + 1
    return bool(np.isin(steps, bounds[1:-1]).all())


def symbol_groups(name: str, codes: Any, times: "pandas.Index", sort: bool, what: str = "the index",
                  beside_date: bool = False) -> Groups:
    """timed_groups(times, group_ids(name, codes, len(times)), sort), found
    in two passes over the rows when each symbol's rows are one run already
    in time order (files of whole symbols, tables grouped by symbol), as
    most are: no number per row and no ordering of them."""
    count = len(times)
    array = checked_codes(name, codes, count)
    keys = _time_keys(times, what, beside_date)
    bounds = run_bounds(array)
    if bounds is not None and _increasing_within(times, keys, bounds):
        return Groups(None, bounds)
    return _ordered_groups(times, keys, hashed_ids(name, array), sort, what)


def timed_groups(times: "pandas.Index", ids: Optional[np.ndarray], sort: bool, what: str = "the index",
                 beside_date: bool = False) -> Groups:
    """The groups of `ids` (None: one history), each in time order: checked
    when `times` are times, numbers or text that reads as times, sorted
    first when `sort`."""
    return _ordered_groups(times, _time_keys(times, what, beside_date), ids, sort, what)


def _ordered_groups(times: Any, keys: Optional[np.ndarray], ids: Optional[np.ndarray], sort: bool,
                    what: str) -> Groups:
    count = len(times)
    per_symbol = "" if ids is None else " within its symbol"
    if keys is None or count == 0:
        return Groups.whole(count) if ids is None else by_ids(ids)
    if ids is None:
        ids = np.zeros(count, dtype=np.int64)
    groups = by_ids(ids, keys if sort else None)
    _check_times(times, keys, groups, per_symbol, what)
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
        times, numbers, dates or text that reads as times (read as
        ``read_bars`` reads a time column) is the bars' time; so is a time
        column (Datetime, Timestamp, Time, Date) on a plain RangeIndex. The
        times must increase, as the ``wvad`` program requires of a file's
        rows. An index of other labels (symbols, text) is taken as it stands.
    sum_length, avg_length, engine, warmup
        As for ``compute``.
    by, level
        The column, Series or array of labels (``by=``) or index level
        (``level=``) naming each row's symbol: each symbol's rows are evaluated on their own, on threads,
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
    such position, for an index of several levels without by=/level=, for
    level= naming a level of times, or for a row that breaks a bar rule, as
    ``compute`` (``frame: row 7 (2024-01-05): ...``).
    """
    pandas = _pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"frame: expected a pandas DataFrame, got {type(df).__name__}")
    labels = _price_labels(df)
    columns = [(f"column {labels[field]!r}", df[labels[field]]) for field in _checks.PRICE_FIELDS]
    groups = _groups(df, by, level, bool(sort))
    index = df.index
    block, lookback = compute_block(columns, sum_length, avg_length, engine=engine, warmup=warmup, groups=groups,
                                    where=lambda row: f"frame: row {row} ({_shown(index[row])})")
    out = plots_frame(block, df.index)
    out.attrs["lookback"] = lookback
    return out


def plots_frame(block: np.ndarray, index: "pandas.Index") -> "pandas.DataFrame":
    """The plots' (3, n) block as a frame's one block of float columns, on
    `index`, without a copy."""
    return _pandas().DataFrame(block.T, index=index, columns=list(PLOT_NAMES), copy=False)
