"""Rows of many symbols: each symbol's rows as one contiguous group, the
groups in the order their symbols first appear, each group's rows in their
order (or in time order)."""
from __future__ import annotations

import sys
from typing import Any, NamedTuple, Optional

import numpy as np


class Groups(NamedTuple):
    """Row ``order[k]`` of the input is row ``k`` of the grouped bars (``order``
    None: the rows as they stand); group g is grouped rows
    ``[bounds[g], bounds[g + 1])``."""

    order: Optional[np.ndarray]
    bounds: np.ndarray

    @classmethod
    def whole(cls, count: int) -> "Groups":
        """All rows one history."""
        return cls(None, np.array([0, count] if count else [0], dtype=np.int64))

    def starts(self, count: int) -> np.ndarray:
        """For each grouped row, the grouped row its group starts at."""
        sizes = np.diff(self.bounds)
        return np.repeat(self.bounds[:-1], sizes) if count else np.zeros(0, dtype=np.int64)


def checked_codes(name: str, codes: Any, count: int) -> np.ndarray:
    """`codes` as a one-dimensional array of one symbol per row; categories
    (pandas' categorical Series, Index or Categorical) as their integer
    codes, which tell the same symbols apart without hashing the labels."""
    category_codes = _category_codes(codes)
    try:
        array = np.asarray(codes) if category_codes is None else category_codes
    except Exception as error:
        raise TypeError(f"{name}: not an array of symbols ({error})") from None
    if array.ndim != 1:
        raise ValueError(f"{name}: expected a one-dimensional array, got {array.ndim} dimensions {array.shape}")
    if len(array) != count:
        raise ValueError(f"{name}: {len(array)} codes for {count} bars")
    if category_codes is not None:
        missing = np.flatnonzero(array < 0)
        if missing.size:
            raise ValueError(f"{name}: element {missing[0]} is missing (nan)")
    return array


def _category_codes(codes: Any) -> Optional[np.ndarray]:
    """The integer codes of categorical symbols (-1 where missing), else None."""
    if getattr(getattr(codes, "dtype", None), "name", None) != "category":
        return None
    categorical = getattr(codes, "array", codes)  # a Series' or an Index's Categorical
    return np.asarray(categorical.codes)


def group_ids(name: str, codes: Any, count: int) -> np.ndarray:
    """Each row's group number, numbered in the order the codes first appear."""
    array = checked_codes(name, codes, count)
    runs = run_bounds(array)
    if runs is not None:
        return np.repeat(np.arange(len(runs) - 1, dtype=np.int64), np.diff(runs))
    return hashed_ids(name, array)


def hashed_ids(name: str, array: np.ndarray) -> np.ndarray:
    """group_ids of checked codes that are not in one run a symbol."""
    pandas = sys.modules.get("pandas")
    if pandas is not None:
        ids, _ = pandas.factorize(array)
        missing = np.flatnonzero(ids < 0)
        if missing.size:
            raise ValueError(f"{name}: element {missing[0]} is missing ({array[missing[0]]!r})")
        return ids.astype(np.int64, copy=False)
    try:
        _, first, inverse = np.unique(array, return_index=True, return_inverse=True)
    except TypeError as error:
        raise TypeError(f"{name}: codes that cannot be compared ({error})") from None
    rank = np.empty(len(first), dtype=np.int64)
    rank[np.argsort(first, kind="stable")] = np.arange(len(first))
    return rank[inverse.reshape(-1)]


def run_bounds(codes: np.ndarray) -> Optional[np.ndarray]:
    """The groups' bounds when every symbol's rows are one run (rows grouped
    by symbol, as most tables are), found without hashing every row; None
    otherwise, or for codes that may be missing (floats)."""
    kind = codes.dtype.kind
    if kind not in "iuUSO" or len(codes) == 0:
        return None
    try:
        starts = np.flatnonzero(codes[1:] != codes[:-1]) + 1
        firsts = codes[np.concatenate(([0], starts))]
        # Rows interleaved symbol by symbol repeat a symbol within the first
        # few runs: told before every run's symbol is sorted or hashed.
        head = firsts[:4096].tolist()
        if len(set(head)) != len(head):
            return None
        if kind == "O":
            # Labels such as strings, one of each run hashed. A missing one
            # (None, NaN, which also splits its run, pd.NA, which cannot be
            # compared) is left to the rows' own path, which names it.
            labels = firsts.tolist()
            if any(label is None or label != label for label in labels):
                return None
            distinct = len(set(labels))
        else:
            distinct = len(np.unique(firsts))
    except (TypeError, ValueError):
        return None
    if distinct != len(starts) + 1:
        return None  # a symbol in two runs
    return np.concatenate(([0], starts, [len(codes)])).astype(np.int64)


def _in_order(ids: np.ndarray, times: Optional[np.ndarray]) -> bool:
    """True when the rows are already grouped in id order, each group in time
    order (ties kept): the order a stable sort would give."""
    later_id = ids[1:] > ids[:-1]
    same_id = ids[1:] == ids[:-1]
    if times is not None:
        same_id &= times[1:] >= times[:-1]
    return bool(np.all(later_id | same_id))


def by_ids(ids: np.ndarray, times: Optional[np.ndarray] = None) -> Groups:
    """Groups of equal ids, each group's rows in their order, or in the order
    of `times` (ranks, ties kept in their order) when given."""
    count = len(ids)
    if count == 0:
        return Groups.whole(0)
    sizes = np.bincount(ids)
    bounds = np.concatenate(([0], np.cumsum(sizes[sizes > 0]))).astype(np.int64)
    if _in_order(ids, times):
        return Groups(None, bounds)
    # Numbers of 16 bits or fewer sort stably by radix, several times faster.
    narrow = ids.astype(np.uint16) if len(sizes) <= 1 << 16 else ids
    order = np.argsort(narrow, kind="stable") if times is None else np.lexsort((times, narrow))
    return Groups(order, bounds)


def gathered(groups: Groups, array: np.ndarray) -> np.ndarray:
    """`array` in the groups' row order, contiguous."""
    return array if groups.order is None else np.ascontiguousarray(array[groups.order])


def scattered(groups: Groups, array: np.ndarray) -> np.ndarray:
    """Values in the groups' row order put back in the input's order."""
    if groups.order is None:
        return array
    out = np.empty_like(array)
    out[groups.order] = array
    return out
