"""Arguments from Python checked before they reach the module, each fault
named in a one-line message."""
from __future__ import annotations

import math
import numbers
from typing import Any, List, Optional, Sequence, Tuple

import numpy as np

from . import _wvad

MAX_BARS = 2_147_483_647  # the record counts its bars in 32 bits
PRICE_FIELDS = ("open", "high", "low", "close", "volume")


def _is_number(value: Any) -> bool:
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _describe(value: Any) -> str:
    text = repr(value)
    return text if len(text) <= 40 else text[:37] + "..."


def price_column(name: str, values: Any) -> np.ndarray:
    """`values` as a one-dimensional float64 array, read in place when it is
    one already (contiguous float64); NaN and infinities are kept."""
    try:
        array = np.asarray(values)
    except Exception as error:  # e.g. ragged nested lists
        raise TypeError(f"{name}: not an array of numbers ({error})") from None
    if array.ndim != 1:
        raise ValueError(f"{name}: expected a one-dimensional array, got {array.ndim} dimensions {array.shape}")
    kind = array.dtype.kind
    if kind == "O":
        for index, item in enumerate(array):
            if not _is_number(item):
                raise TypeError(f"{name}: element {index} is not a number: {_describe(item)}")
    elif kind not in "iuf":
        raise TypeError(f"{name}: expected numbers, got {array.dtype} data")
    return array


def contiguous(array: np.ndarray) -> np.ndarray:
    return np.ascontiguousarray(array, dtype=np.float64)


def price_columns(columns: Sequence[Tuple[str, Any]]) -> List[np.ndarray]:
    """The five price columns, checked for type, shape, equal length and count."""
    arrays = [price_column(name, values) for name, values in columns]
    lengths = [len(array) for array in arrays]
    if len(set(lengths)) > 1:
        listed = ", ".join(f"{name} {length}" for (name, _), length in zip(columns, lengths))
        raise ValueError(f"price columns differ in length: {listed}")
    if lengths and lengths[0] > MAX_BARS:
        raise ValueError(f"too many bars: {lengths[0]} (at most {MAX_BARS})")
    return [contiguous(array) for array in arrays]


def price(name: str, value: Any) -> float:
    """One price of a Stream's bar; NaN and infinities are kept."""
    if not _is_number(value):
        raise TypeError(f"{name}: expected a number, got {_describe(value)}")
    return float(value)


def _length(name: str, value: Any) -> float:
    if not _is_number(value):
        raise TypeError(f"{name}: expected a number, got {_describe(value)}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{name}: not a finite number ({number})")
    return number


def parameters(sum_length: Optional[float], avg_length: Optional[float]) -> List[float]:
    """The module's parameter list: empty for its defaults; one length given
    sets both, the other at its default, as `wvad --sum/--avg` does."""
    if sum_length is None and avg_length is None:
        return []
    return [
        _wvad.DEFAULT_SUM_LENGTH if sum_length is None else _length("sum_length", sum_length),
        _wvad.DEFAULT_AVG_LENGTH if avg_length is None else _length("avg_length", avg_length),
    ]
