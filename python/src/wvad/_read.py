"""Bar files read by the ``wvad`` program's own reader (linked into the
extension): the same bars, times, notes and refusals as ``wvad FILE``."""
from __future__ import annotations

import os
import warnings
from typing import IO, TYPE_CHECKING, Any, Dict, Mapping, Optional, Union

import numpy as np

from . import _wvad

if TYPE_CHECKING:
    import pandas

PathOrBuffer = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, IO[bytes], IO[str]]

# Unix seconds that nanoseconds since 1970 hold in 64 bits (pandas' range).
_MOST_SECONDS = (2**63 - 1) // 10**9


class BarFileNote(UserWarning):
    """What the reader did with a file that its reader should know (rows
    skipped, newest first turned round, ...), as ``wvad`` tells it."""


def _columns_text(columns: Union[None, str, Mapping[str, Union[str, int]]]) -> Optional[str]:
    """--columns' text from "close=Last,..." or {"close": "Last", ...}."""
    if columns is None or isinstance(columns, str):
        return columns
    return ",".join(f"{role}={name}" for role, name in columns.items())


def _read_raw(path_or_buffer: PathOrBuffer, columns: Optional[str], encoding: Optional[str],
              date_order: Optional[str], decimal: Optional[str], skip_bad_rows: bool) -> Dict[str, Any]:
    """The extension's reading: columns, time texts, notes."""
    settings = (columns, encoding, date_order, decimal, bool(skip_bad_rows))
    if isinstance(path_or_buffer, (bytes, bytearray, memoryview)):
        return _wvad.read_bar_bytes(bytes(path_or_buffer), "<buffer>", *settings)
    if hasattr(path_or_buffer, "read"):
        data = path_or_buffer.read()
        name = getattr(path_or_buffer, "name", None)
        name = name if isinstance(name, str) else "<buffer>"
        if isinstance(data, str):
            data = data.encode("utf-8")
        return _wvad.read_bar_bytes(bytes(data), name, *settings)
    path = os.fspath(path_or_buffer)
    if not isinstance(path, str):
        path = os.fsdecode(path)
    return _wvad.read_bar_file(path, "<stdin>" if path == "-" else path, *settings)


def read_bars(path_or_buffer: PathOrBuffer, columns: Union[None, str, Mapping[str, Union[str, int]]] = None,
              encoding: Optional[str] = None, date_order: Optional[str] = None, skip_bad_rows: bool = False, *,
              decimal: Optional[str] = None) -> "pandas.DataFrame":
    """The bars of a bar file, read by the ``wvad`` program's reader.

    ``path_or_buffer`` is a path ("-" for standard input), bytes, or a file
    opened for reading; ``columns`` is --columns' text ("close=Last") or a
    mapping of role to name or 1-based position; ``encoding`` "utf-8",
    "utf-16" or "gbk"; ``date_order`` "dmy", "mdy" or "ymd";
    ``skip_bad_rows`` and ``decimal`` ("," or ".") as --skip-bad-rows and
    --decimal.

    Gives a DataFrame of ``open, high, low, close, volume`` indexed by
    ``time``, oldest first: timezone-aware UTC where the file's times carry a
    zone, naive otherwise, to the nanosecond. Each time as the file writes it
    is in ``df.attrs["time_texts"]``. The reader's notes are warnings
    (BarFileNote); a file it refuses raises ValueError with the program's
    message.
    """
    try:
        import pandas
    except ImportError:
        raise ImportError("wvad.read_bars needs pandas (pip install pandas, or Debian's python3-pandas)") from None
    raw = _read_raw(path_or_buffer, _columns_text(columns), encoding, date_order, decimal, skip_bad_rows)
    seconds: np.ndarray = raw["seconds"]
    beyond = np.flatnonzero((seconds > _MOST_SECONDS - 1) | (seconds < -_MOST_SECONDS))
    if beyond.size:
        raise ValueError(f"read_bars: time {raw['times'][int(beyond[0])]!r} (bar {int(beyond[0])}) is outside "
                         "the years 1677-2262 that pandas' times hold")
    stamps = (seconds * 10**9 + raw["nanos"]).view("datetime64[ns]")
    index = pandas.DatetimeIndex(stamps, name="time")
    if raw["zoned"]:
        index = index.tz_localize("UTC")
    df = pandas.DataFrame({field: raw[field] for field in ("open", "high", "low", "close", "volume")}, index=index)
    df.attrs["time_texts"] = raw["times"]
    for note in raw["notes"]:
        warnings.warn(note, BarFileNote, stacklevel=2)
    return df
