"""The module over whole arrays of bars, in one call."""
from __future__ import annotations

from typing import Any, Optional, Sequence, Tuple

from numpy.typing import ArrayLike

from . import _checks
from ._native import MODULE, WvadLines, lines_from_plots


def compute(
    open: ArrayLike,
    high: ArrayLike,
    low: ArrayLike,
    close: ArrayLike,
    volume: ArrayLike,
    sum_length: Optional[float] = None,
    avg_length: Optional[float] = None,
) -> WvadLines:
    """compute(open, high, low, close, volume, sum_length=None, avg_length=None) -> WvadLines

    Evaluates the WVAD module over the bars, in one call, as the platform does
    when a chart opens: the module is loaded from this package and fed through
    the stand-in host, exactly as the ``wvad`` program feeds it.

    open, high, low, close, volume
        Array-likes of numbers, all of one length. Contiguous float64 arrays
        are read in place; anything else is converted to float64 first. NaN
        and infinite values reach the module unchanged.
    sum_length, avg_length
        The SumLength and AvgLength parameters. With neither, the module runs
        with its defaults (24 and 6) and an empty parameter list; giving one
        sets both, the other at its default.

    Returns a named tuple ``(wvad, wvad_avg, zero)`` of float64 arrays, one
    value per bar. Empty input gives empty arrays.

    Raises TypeError for data that is not numeric and ValueError for columns
    of different lengths, arrays that are not one-dimensional, more than
    2,147,483,647 bars, or a length that is not finite.

    The interpreter lock is released while the module runs.
    """
    return compute_named(list(zip(_checks.PRICE_FIELDS, (open, high, low, close, volume))), sum_length, avg_length)


def compute_named(
    columns: Sequence[Tuple[str, Any]], sum_length: Optional[float], avg_length: Optional[float]
) -> WvadLines:
    """compute() over the five price columns, each named for the messages."""
    parameters = _checks.parameters(sum_length, avg_length)
    arrays = _checks.price_columns(columns)
    plots, _, _ = MODULE.compute(*arrays, parameters)
    return lines_from_plots(plots, len(arrays[0]))
