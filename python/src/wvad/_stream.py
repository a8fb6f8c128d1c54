"""The module fed bar by bar and tick by tick, as a live chart feeds it."""
from __future__ import annotations

from typing import Any, Callable, List, NamedTuple, Optional, Tuple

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


def _module_values(plotted: List[Tuple[bytes, float]]) -> BarValues:
    by_name = dict(plotted)
    return BarValues(by_name.get(PLOT_KEYS[0], float("nan")), by_name.get(PLOT_KEYS[1], float("nan")))


def _bar(where: Callable[[], str], open: Any, high: Any, low: Any, close: Any, volume: Any) -> Tuple[float, ...]:
    """The prices as floats, each checked unless it is one already, and the
    bar refused (where() naming it) when it breaks a bar rule."""
    prices: Tuple[Any, ...] = (open, high, low, close, volume)
    if not all(type(price) is float for price in prices):
        prices = tuple(_checks.price(name, value) for name, value in zip(_checks.PRICE_FIELDS, prices))
    if prices[1] < prices[2] or prices[4] < 0:  # the rules compared here first: a tick is short
        raise ValueError(_checks.faulty_bar(where(), prices[1], prices[2], prices[4]))
    return prices


class _ModuleFeed:
    """The module's record fed through the stand-in host, one run per tick."""

    def __init__(self, sum_length: Optional[float], avg_length: Optional[float],
                 bars: Optional[np.ndarray] = None) -> None:
        parameters = _checks.parameters(sum_length, avg_length)
        # A tick runs the module over its forming bar; one on the first bars
        # sums each window in full, as a call over one bar does.
        _checks.module_warmup(sum_length, avg_length, [1])
        if bars is not None:
            _checks.module_warmup(sum_length, avg_length, [len(bars)])
        self.native = (_wvad.LiveStream(MODULE, parameters) if bars is None
                       else _wvad.LiveStream(MODULE, parameters, bars))

    def append(self, *prices: Any) -> BarValues:
        return _module_values(self.native.append(*_bar(lambda: f"append: bar {len(self.native)}", *prices)))

    def update(self, *prices: Any) -> BarValues:
        if len(self.native) == 0:
            raise IndexError("no bar to rewrite")
        return _module_values(self.native.update(*_bar(lambda: f"update: bar {len(self.native) - 1}", *prices)))

    def lines(self) -> WvadLines:
        lookback, _ = self.native.lookback()
        return WvadLines(*lines_from_plots(self.native.plots(), len(self.native)), lookback=lookback)

    def lookback(self) -> Lookback:
        return Lookback(*self.native.lookback())


class _KernelFeed:
    """The array kernel's stream, its state held on the C++ side."""

    def __init__(self, sum_length: Optional[float], avg_length: Optional[float],
                 bars: Optional[np.ndarray] = None) -> None:
        lengths = _checks.kernel_lengths(sum_length, avg_length)
        self.native = _wvad.KernelStream(*lengths) if bars is None else _wvad.KernelStream(*lengths, bars)
        # Built-in functions taking floats and ints as they come: a tick
        # costs what the kernel's step costs. They give None, having done
        # nothing, for any other price, which Stream then checks first.
        self.append: Callable[..., Optional[BarValues]] = self.native.ticker(True, BarValues)
        self.update: Callable[..., Optional[BarValues]] = self.native.ticker(False, BarValues)

    def lines(self) -> WvadLines:
        wvad, wvad_avg = self.native.lines()
        return WvadLines(wvad, wvad_avg, np.zeros(len(wvad)), lookback=self.native.max_lookback())

    def lookback(self) -> Lookback:
        # The record notes a read before the first bar whenever MaxLookback rises.
        most = self.native.max_lookback()
        return Lookback(most, int(most > 0))


_FEEDS = {"arrays": _KernelFeed, "module": _ModuleFeed}


class Stream:
    """Stream(sum_length=None, avg_length=None, *, engine="arrays")

    A live feed: ``append`` starts a new bar, ``update`` rewrites the bar
    still forming, and each gives that bar's values as the platform's module
    plots them after the same tick. After any sequence of appends and
    updates, ``values()`` equals ``wvad.compute`` over the final bars, to the
    bit (the same ÷1000 scaling and 1e-7 range tolerance).

    sum_length, avg_length, engine
        As for ``wvad.compute``. With the default engine a tick costs the
        same whatever the history's length; ``engine="module"`` runs the
        module once per tick, through its record.

    A Stream can be pickled: it carries its bars, lengths and engine and is
    rebuilt on load by replaying its bars, then goes on as before. Separate
    Streams may be used from separate threads at once; the interpreter lock is
    released while the module runs, and while the kernel's stream runs a tick
    that may sum a long window (lengths of 4096 and more); a shorter tick
    keeps it, as releasing it would cost more than the tick.
    """

    def __init__(self, sum_length: Optional[float] = None, avg_length: Optional[float] = None, *,
                 engine: str = "arrays") -> None:
        self._engine = _checks.engine(engine)
        self._lengths = (sum_length, avg_length)
        self._feed = _FEEDS[self._engine](sum_length, avg_length)
        self._tick_functions()

    def _tick_functions(self) -> None:
        # Looked up once: a tick is short enough for attribute look-ups to count.
        self._append = self._feed.append
        self._update = self._feed.update

    @classmethod
    def _restore(cls, sum_length: Optional[float], avg_length: Optional[float], bars: np.ndarray,
                 engine: str = "module") -> "Stream":
        stream = cls.__new__(cls)
        stream._engine = _checks.engine(engine)
        stream._lengths = (sum_length, avg_length)
        table = np.ascontiguousarray(bars, dtype=np.float64).reshape(-1, 5)
        stream._feed = _FEEDS[stream._engine](sum_length, avg_length, table)
        stream._tick_functions()
        return stream

    def __reduce__(self) -> Tuple[Any, ...]:
        return (Stream._restore, (*self._lengths, self._feed.native.bars(), self._engine))

    def append(self, open: float, high: float, low: float, close: float, volume: float) -> BarValues:
        """append(open, high, low, close, volume) -> BarValues

        Starts a new bar with these prices: the new bar's ``(wvad, wvad_avg)``.
        NaN and infinities are evaluated as they are; pd.NA is read as NaN.
        ValueError, the stream unchanged, for a high below the low or a
        negative volume, as ``wvad`` refuses such a row of a file.
        """
        values = self._append(open, high, low, close, volume)
        if values is None:  # a price that is not a plain float or int, or a bar that breaks a rule
            values = self._append(*_bar(lambda: f"append: bar {len(self)}", open, high, low, close, volume))
        return values

    def update(self, open: float, high: float, low: float, close: float, volume: float) -> BarValues:
        """update(open, high, low, close, volume) -> BarValues

        Rewrites the forming (last) bar with these prices: that bar's
        ``(wvad, wvad_avg)``. ValueError before the first append.
        """
        try:
            values = self._update(open, high, low, close, volume)
            if values is None:  # a price that is not a plain float or int, or a bar that breaks a rule
                if len(self) == 0:
                    raise IndexError("no bar to rewrite")
                values = self._update(*_bar(lambda: f"update: bar {len(self) - 1}", open, high, low, close, volume))
        except IndexError:  # no bar to rewrite
            raise ValueError("update: the stream has no bar yet; append one first") from None
        return values

    def values(self) -> WvadLines:
        """values() -> WvadLines

        The named tuple ``(wvad, wvad_avg, zero)`` of float64 arrays over the
        bars so far, with ``lookback``, as ``wvad.compute`` gives them.
        """
        return self._feed.lines()

    @property
    def lookback(self) -> Lookback:
        """``(max_lookback, exceeded)``: the most bars before the first bar the
        values read, and 1 once any read did (0 before)."""
        return self._feed.lookback()

    @property
    def engine(self) -> str:
        """The engine this stream runs on: "arrays" or "module"."""
        return self._engine

    def __len__(self) -> int:
        return len(self._feed.native)

    def __repr__(self) -> str:
        sum_length, avg_length = self._lengths
        return (f"Stream(sum_length={sum_length!r}, avg_length={avg_length!r}, engine={self._engine!r}) "
                f"with {len(self)} bars")
