"""The module fed bar by bar and tick by tick, as a live chart feeds it."""
from __future__ import annotations

from typing import Any, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _checks, _wvad
from ._native import MODULE, PLOT_KEYS, WvadLines, lines_from_plots


class BarValues(NamedTuple):
    """The module's values on the bar just appended or updated."""

    wvad: float
    wvad_avg: float


class Lookback(NamedTuple):
    """How far back the module read, and on how many bars it read before the first."""

    max_lookback: int
    exceeded: int


def _bar_values(plotted: List[Tuple[bytes, float]]) -> BarValues:
    by_name = dict(plotted)
    return BarValues(by_name.get(PLOT_KEYS[0], float("nan")), by_name.get(PLOT_KEYS[1], float("nan")))


_PLAIN = (float, int)


def _bar(open: Any, high: Any, low: Any, close: Any, volume: Any) -> Tuple[Any, ...]:
    prices = (open, high, low, close, volume)
    # Plain floats and ints, the common case of a live feed, need no closer look.
    if all(type(price) in _PLAIN for price in prices):
        return prices
    return tuple(_checks.price(name, value) for name, value in zip(_checks.PRICE_FIELDS, prices))


class Stream:
    """Stream(sum_length=None, avg_length=None)

    One record fed as the platform feeds a live chart: ``append`` starts a new
    bar, ``update`` rewrites the bar still forming, and each runs the module
    once. After any sequence of appends and updates, ``values()`` equals
    ``wvad.compute`` over the final bars, to the bit.

    sum_length, avg_length
        As for ``wvad.compute``.

    A Stream can be pickled: it carries its bars and lengths and is rebuilt
    on load, evaluated again over its bars, and goes on as before. Separate
    Streams may be used from separate threads at once; the interpreter lock is
    released while the module runs.
    """

    def __init__(self, sum_length: Optional[float] = None, avg_length: Optional[float] = None) -> None:
        self._parameters = _checks.parameters(sum_length, avg_length)
        self._lengths = (sum_length, avg_length)
        self._native = _wvad.LiveStream(MODULE, self._parameters)

    @classmethod
    def _restore(cls, sum_length: Optional[float], avg_length: Optional[float], bars: np.ndarray) -> "Stream":
        stream = cls.__new__(cls)
        stream._parameters = _checks.parameters(sum_length, avg_length)
        stream._lengths = (sum_length, avg_length)
        table = np.ascontiguousarray(bars, dtype=np.float64).reshape(-1, 5)
        stream._native = _wvad.LiveStream(MODULE, stream._parameters, table)
        return stream

    def __reduce__(self) -> Tuple[Any, ...]:
        return (Stream._restore, (*self._lengths, self._native.bars()))

    def append(self, open: float, high: float, low: float, close: float, volume: float) -> BarValues:
        """append(open, high, low, close, volume) -> BarValues

        Starts a new bar with these prices and runs the module: the new bar's
        ``(wvad, wvad_avg)``. NaN and infinities reach the module unchanged.
        """
        return _bar_values(self._native.append(*_bar(open, high, low, close, volume)))

    def update(self, open: float, high: float, low: float, close: float, volume: float) -> BarValues:
        """update(open, high, low, close, volume) -> BarValues

        Rewrites the forming (last) bar with these prices and runs the module:
        that bar's ``(wvad, wvad_avg)``. ValueError before the first append.
        """
        prices = _bar(open, high, low, close, volume)
        try:
            return _bar_values(self._native.update(*prices))
        except IndexError:  # the record has no bar to rewrite
            raise ValueError("update: the stream has no bar yet; append one first") from None

    def values(self) -> WvadLines:
        """values() -> WvadLines

        The named tuple ``(wvad, wvad_avg, zero)`` of float64 arrays over the
        bars so far, as ``wvad.compute`` gives them.
        """
        return lines_from_plots(self._native.plots(), len(self._native))

    @property
    def lookback(self) -> Lookback:
        """``(max_lookback, exceeded)``: the most bars back the module read, and
        how many of its reads reached before the first bar."""
        return Lookback(*self._native.lookback())

    def __len__(self) -> int:
        return len(self._native)

    def __repr__(self) -> str:
        sum_length, avg_length = self._lengths
        return f"Stream(sum_length={sum_length!r}, avg_length={avg_length!r}) with {len(self)} bars"
