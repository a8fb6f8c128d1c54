"""wvad: the WVAD indicator's values from Python, each one the module's own.

The package loads the indicator module built with it (libwvad.so, beside this
file) and feeds it through the stand-in host, as the ``wvad`` program does; it
never computes WVAD another way.

    compute(open, high, low, close, volume, sum_length=None, avg_length=None) -> WvadLines
    frame(df, sum_length=None, avg_length=None) -> pandas.DataFrame
    Stream(sum_length=None, avg_length=None)  .append(...) .update(...) .values() .lookback

numpy is required; pandas only for ``frame``.
"""
from ._compute import compute
from ._frame import frame
from ._native import PLOT_NAMES, WvadLines
from ._stream import BarValues, Lookback, Stream
from ._wvad import __version__

__all__ = ["compute", "frame", "Stream", "WvadLines", "BarValues", "Lookback", "PLOT_NAMES", "__version__"]
