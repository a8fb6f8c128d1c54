"""The extension and the module it loads, once per process, from this folder."""
from __future__ import annotations

from pathlib import Path
from typing import List, NamedTuple, Tuple

import numpy as np

from . import _wvad

MODULE = _wvad.Module(str(Path(__file__).resolve().parent / _wvad.MODULE_FILE_NAME))

# The module's plot names, as it sends them (GBK), in the order of WvadLines.
PLOT_KEYS = (b"WVAD", b"WVAD Avg", "零线".encode("gbk"))
# The same names for people, as `wvad` writes them in its CSV header.
PLOT_NAMES = tuple(key.decode("gbk") for key in PLOT_KEYS)


class WvadLines(NamedTuple):
    """The three plots of the module, one float64 value per bar."""

    wvad: np.ndarray
    wvad_avg: np.ndarray
    zero: np.ndarray


def lines_from_plots(plots: List[Tuple[bytes, np.ndarray]], bars: int) -> WvadLines:
    """The module's plots by name; a plot it never made is all NaN."""
    by_name = dict(plots)
    return WvadLines(*(by_name[key] if key in by_name else np.full(bars, np.nan) for key in PLOT_KEYS))
