"""The extension and the module it loads, once per process, from this folder."""
from __future__ import annotations

from pathlib import Path
from typing import Any, List, NamedTuple, Tuple

import numpy as np

from . import _wvad

MODULE = _wvad.Module(str(Path(__file__).resolve().parent / _wvad.MODULE_FILE_NAME))

# The indicator's outputs as the build describes them, in the order the
# module plots them (that of WvadLines): (plot name as the module sends it,
# in GBK; the name for people, as `wvad` writes it in its CSV header; role).
OUTPUTS: Tuple[Tuple[bytes, str, str], ...] = tuple(_wvad.OUTPUTS)
PLOT_KEYS = tuple(key for key, _, _ in OUTPUTS)
PLOT_NAMES = tuple(name for _, name, _ in OUTPUTS)


class _Lines(NamedTuple):
    wvad: Any
    wvad_avg: Any
    zero: Any


class WvadLines(_Lines):
    """The three plots, one float64 value per bar: ``(wvad, wvad_avg, zero)``,
    numpy arrays or pandas Series as the input was.

    ``lookback`` is an attribute beside the three, not a fourth item, so that
    ``wvad, wvad_avg, zero = compute(...)`` keeps working: the record's
    MaxLookback, how many bars before the first bar the first values read
    (``max(sum_length, avg_length) - 1`` for whole lengths, 0 without bars).
    """

    lookback: int

    def __new__(cls, wvad: Any, wvad_avg: Any, zero: Any, lookback: int = 0) -> "WvadLines":
        lines = super().__new__(cls, wvad, wvad_avg, zero)
        lines.lookback = int(lookback)
        return lines

    def _replace(self, **changes: Any) -> "WvadLines":
        lookback = changes.pop("lookback", self.lookback)
        return WvadLines(*super()._replace(**changes), lookback=lookback)

    def __repr__(self) -> str:
        return f"{super().__repr__()[:-1]}, lookback={self.lookback})"


def lines_from_plots(plots: List[Tuple[bytes, np.ndarray]], bars: int) -> Tuple[np.ndarray, ...]:
    """The module's plots by name, in the order of WvadLines; a plot it never made is all NaN."""
    by_name = dict(plots)
    return tuple(by_name[key] if key in by_name else np.full(bars, np.nan) for key in PLOT_KEYS)
