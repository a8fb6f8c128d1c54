"""Arguments from Python checked before they reach the module, each fault
named in a one-line message."""
from __future__ import annotations

import math
import numbers
import sys
from typing import Any, Callable, List, Optional, Sequence, Tuple

import numpy as np

from . import _wvad

MAX_BARS = 2_147_483_647  # the record counts its bars in 32 bits
PRICE_FIELDS = ("open", "high", "low", "close", "volume")
ENGINES = ("arrays", "module")
WARMUPS = ("keep", "nan")
DEFAULT_LENGTHS = (float(_wvad.DEFAULT_SUM_LENGTH), float(_wvad.DEFAULT_AVG_LENGTH))


def _is_number(value: Any) -> bool:
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _describe(value: Any) -> str:
    text = repr(value)
    return text if len(text) <= 40 else text[:37] + "..."


def _pandas_na() -> Any:
    """pandas.NA when pandas is loaded (nothing can hold it otherwise)."""
    pandas = sys.modules.get("pandas")
    return None if pandas is None else pandas.NA


def _nullable_numbers(values: Any) -> Any:
    """A pandas column of a nullable numeric dtype (Float64, Int64, ...) as
    float64, pd.NA read as NaN; anything else as it is."""
    pandas = sys.modules.get("pandas")
    if pandas is None:
        return values
    dtype = getattr(values, "dtype", None)
    if isinstance(dtype, pandas.api.extensions.ExtensionDtype) and dtype.kind in "iuf" and hasattr(values, "to_numpy"):
        return values.to_numpy(dtype=np.float64, na_value=np.nan)
    return values


def price_column(name: str, values: Any) -> np.ndarray:
    """`values` as a one-dimensional float64 array, read in place when it is
    one already (contiguous float64); NaN and infinities are kept, pd.NA is
    read as NaN."""
    try:
        array = np.asarray(_nullable_numbers(values))
    except Exception as error:  # e.g. ragged nested lists
        raise TypeError(f"{name}: not an array of numbers ({error})") from None
    if array.ndim != 1:
        raise ValueError(f"{name}: expected a one-dimensional array, got {array.ndim} dimensions {array.shape}")
    kind = array.dtype.kind
    if kind == "O":
        na = _pandas_na()
        for index, item in enumerate(array):
            if not _is_number(item) and (na is None or item is not na):
                raise TypeError(f"{name}: element {index} is not a number: {_describe(item)}")
        if na is not None:
            array = np.array([math.nan if item is na else item for item in array], dtype=np.float64)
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
    """One price of a Stream's bar; NaN and infinities are kept, pd.NA is read as NaN."""
    if value is _pandas_na() and value is not None:
        return math.nan
    if not _is_number(value):
        raise TypeError(f"{name}: expected a number, got {_describe(value)}")
    try:
        return float(value)
    except OverflowError:
        raise OverflowError(f"{name}: {_describe(value)} is too large for a double") from None


def _length(name: str, value: Any) -> float:
    """A length either engine may be given: a finite number of bars, at least 1."""
    if not _is_number(value):
        raise TypeError(f"{name}: expected a number, got {_describe(value)}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{name}: not a finite number ({number})")
    if number < 1:
        raise ValueError(f"{name}: {_describe(value)} is below 1; a length counts bars, at least one")
    return number


# The most values the module may sum over its warm-up in one call (about a
# second): while a bar's number is below a length, the module sums that bar's
# window in full, so a length L costs min(bars, L) windows of L values.
MODULE_WARMUP_VALUES = 300_000_000


def module_warmup_values(sum_length: Optional[float], avg_length: Optional[float], sizes: Sequence[int]) -> int:
    """The values the module sums in full over the warm-up of histories of
    `sizes` bars each."""
    total = 0
    for length in (_wvad.DEFAULT_SUM_LENGTH if sum_length is None else float(sum_length),
                   _wvad.DEFAULT_AVG_LENGTH if avg_length is None else float(avg_length)):
        window = max(1, math.floor(length + 0.5))
        total += sum(min(size, math.ceil(length)) for size in sizes) * window
    return total


def module_warmup(sum_length: Optional[float], avg_length: Optional[float], sizes: Sequence[int]) -> None:
    """ValueError when the module's warm-up over histories of `sizes` bars
    would sum more than MODULE_WARMUP_VALUES values."""
    values = module_warmup_values(sum_length, avg_length, sizes)
    if values > MODULE_WARMUP_VALUES:
        lengths = (_wvad.DEFAULT_SUM_LENGTH if sum_length is None else sum_length,
                   _wvad.DEFAULT_AVG_LENGTH if avg_length is None else avg_length)
        raise ValueError(f"sum_length={_describe(lengths[0])}, avg_length={_describe(lengths[1])}: the module would "
                         f"sum {values:,} values to warm up over {sum(sizes):,} bars (each of the first bars' windows "
                         f"in full), more than the {MODULE_WARMUP_VALUES:,} one call may take; shorter lengths, or "
                         f"the default engine for whole lengths up to {_wvad.KERNEL_MAX_LENGTH:,}, run at once")


def faulty_bar(where: str, high: float, low: float, volume: float) -> Optional[str]:
    """What is wrong with a bar, as the program's reader refuses it (high
    below low, a negative volume), or None; NaN breaks neither rule."""
    if high < low:
        return f"{where}: high {high!r} is below low {low!r}; each bar's high must be at least its low"
    if volume < 0:
        return f"{where}: volume {volume!r} is negative"
    return None


def refuse_faulty_bar(row: int, arrays: Sequence[np.ndarray], where: Callable[[int], str]) -> None:
    """ValueError naming bar `row` of the five price arrays (where(row) says
    which bar that is for the person), when it breaks a rule."""
    if row < 0:
        return
    message = faulty_bar(where(row), float(arrays[1][row]), float(arrays[2][row]), float(arrays[4][row]))
    if message is not None:
        raise ValueError(message)


def parameters(sum_length: Optional[float], avg_length: Optional[float]) -> List[float]:
    """The module's parameter list: empty for its defaults; one length given
    sets both, the other at its default, as `wvad --sum/--avg` does."""
    if sum_length is None and avg_length is None:
        return []
    return [
        _wvad.DEFAULT_SUM_LENGTH if sum_length is None else _length("sum_length", sum_length),
        _wvad.DEFAULT_AVG_LENGTH if avg_length is None else _length("avg_length", avg_length),
    ]


def engine(value: Any) -> str:
    """The evaluation asked for: "arrays" (the kernel) or "module"."""
    if not isinstance(value, str) or value not in ENGINES:
        raise ValueError(f"engine: expected 'arrays' or 'module', got {_describe(value)}")
    return value


def warmup(value: Any) -> str:
    """What the warm-up bars show: "keep" (the module's values) or "nan"."""
    if not isinstance(value, str) or value not in WARMUPS:
        raise ValueError(f"warmup: expected 'keep' or 'nan', got {_describe(value)}")
    return value


def _kernel_length(name: str, value: Optional[float], default: float) -> int:
    number = default if value is None else _length(name, value)
    if not (number.is_integer() and _wvad.KERNEL_MIN_LENGTH <= number <= _wvad.KERNEL_MAX_LENGTH):
        raise ValueError(f"{name}: {_describe(value)} is not a whole number from {_wvad.KERNEL_MIN_LENGTH} to "
                         f"{_wvad.KERNEL_MAX_LENGTH}, which the default engine takes; engine=\"module\" runs "
                         "such lengths")
    return int(number)


def kernel_lengths(sum_length: Optional[float], avg_length: Optional[float]) -> Tuple[int, int]:
    """The kernel's whole lengths: a length not given at its default."""
    parameters(sum_length, avg_length)  # what neither engine takes, named first
    return (_kernel_length("sum_length", sum_length, _wvad.DEFAULT_SUM_LENGTH),
            _kernel_length("avg_length", avg_length, _wvad.DEFAULT_AVG_LENGTH))


def average_window(avg_length: Optional[float]) -> int:
    """Bars in one average, as the module counts its warm-up window: the
    length rounded half up, at least 1."""
    number = _wvad.DEFAULT_AVG_LENGTH if avg_length is None else float(avg_length)
    return max(1, math.floor(number + 0.5))
