"""wvad: the WVAD indicator's values from Python, each one the module's own.

By default the package evaluates through the array kernel linked into its
extension, which gives the module's very doubles for whole lengths from 1 to
10,000,000; ``engine="module"`` loads the indicator module built with it
(libwvad.so, beside this file) and feeds it through the stand-in host, as the
``wvad`` program does, for any length the module takes.

    compute(open, high, low, close, volume, sum_length=None, avg_length=None, *,
            engine="arrays", warmup="keep", by=None) -> WvadLines (.lookback)
    frame(df, sum_length=None, avg_length=None, *, engine, warmup, by=None, level=None, sort=False)
    Stream(sum_length=None, avg_length=None, *, engine="arrays")  .append .update .values() .lookback

    wvad.dask.frame(ddf, by="symbol", time="date", ...)   many symbols on Dask
    read_bars(path_or_buffer, columns=None, encoding=None, date_order=None, skip_bad_rows=False)
        -> DataFrame of open..volume by time, through the wvad program's own reader
    python -m wvad FILE [options]   the plots, as ``wvad FILE`` writes them

numpy is required; pandas only for ``frame``; Dask only for ``wvad.dask``,
imported when it is called.
"""
from . import dask
from ._compute import compute
from ._frame import frame
from ._native import PLOT_NAMES, WvadLines
from ._read import BarFileNote, read_bars
from ._stream import BarValues, Lookback, Stream
from ._wvad import __version__

__all__ = ["compute", "frame", "read_bars", "BarFileNote", "Stream", "WvadLines", "BarValues", "Lookback", "PLOT_NAMES", "__version__"]
