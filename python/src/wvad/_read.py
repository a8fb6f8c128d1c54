"""Bar files read by the ``wvad`` program's own reader (linked into the
extension): the same bars, times, notes and refusals as ``wvad FILE``."""
from __future__ import annotations

import os
import re
import warnings
from typing import IO, TYPE_CHECKING, Any, Callable, Dict, Mapping, Optional, Union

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


def _keywords(columns_text: str) -> str:
    """--columns' text ("time=1,close=Last") as the columns= mapping."""
    pairs = (pair.split("=", 1) for pair in columns_text.split(","))
    return "columns={" + ", ".join(f"{role!r}: {int(name) if name.isdigit() else repr(name)}"
                                   for role, name in pairs) + "}"


# The program's options in its reader's messages, and read_bars' keywords for them.
_OPTION_WORDS = (
    (re.compile(r"--date-order (dmy|mdy|ymd)"), r'date_order="\1"'),
    (re.compile(r"--decimal ([.,])"), r'decimal="\1"'),
    (re.compile(r"--encoding utf-8, utf-16 or gbk"), 'encoding="utf-8", "utf-16" or "gbk"'),
    (re.compile(r"--encoding (utf-8|utf-16|gbk)"), r'encoding="\1"'),
    (re.compile(r"--skip-bad-rows"), "skip_bad_rows=True"),
    (re.compile(r"--columns ([^\s=,;:()]+=[^\s,;:()]*(?:,[^\s=,;:()]+=[^\s,;:()]*)*)"),
     lambda match: _keywords(match.group(1))),
    (re.compile(r"--columns:"), "columns:"),
    (re.compile(r"--columns\b"), "columns="),
)


def in_keywords(message: str) -> str:
    """A reader's message with the program's options named as read_bars'
    keywords (--date-order dmy as date_order="dmy", ...)."""
    for pattern, keyword in _OPTION_WORDS:
        message = pattern.sub(keyword, message)
    return message


def _columns_text(columns: Union[None, str, Mapping[str, Union[str, int]]]) -> Optional[str]:
    """--columns' text from "close=Last,..." or {"close": "Last", ...}."""
    if columns is None or isinstance(columns, str):
        return columns
    return ",".join(f"{role}={name}" for role, name in columns.items())


def _read_raw(path_or_buffer: PathOrBuffer, columns: Optional[str], encoding: Optional[str],
              date_order: Optional[str], decimal: Optional[str], skip_bad_rows: bool,
              native_times: bool = False) -> Dict[str, Any]:
    """The extension's reading: columns, time texts (with `native_times` the
    reader's own _wvad.TimeTexts, no str a bar), notes."""
    settings = (columns, encoding, date_order, decimal, bool(skip_bad_rows), native_times)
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
    if "\0" in path:
        raise ValueError(f"read_bars: the path {path!r} holds a NUL byte, which no file name can hold")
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
    message, its options named as these keywords (``date_order="dmy"``,
    ``skip_bad_rows=True``, ``columns={...}``), as is a path holding a NUL
    byte. A row with High below Low or a negative volume is refused, as
    ``wvad`` refuses it.
    """
    return bars_read(path_or_buffer, columns, encoding, date_order, skip_bad_rows, decimal=decimal, words=in_keywords)


def bars_read(path_or_buffer: PathOrBuffer, columns: Union[None, str, Mapping[str, Union[str, int]]] = None,
              encoding: Optional[str] = None, date_order: Optional[str] = None, skip_bad_rows: bool = False, *,
              decimal: Optional[str] = None, words: Callable[[str], str] = lambda text: text,
              stacklevel: int = 3, native_times: bool = False) -> "pandas.DataFrame":
    """read_bars, the reader's messages put in `words` (read_bars': its
    keywords; python -m wvad: the program's options, as they are); with
    `native_times`, attrs["time_texts"] is the reader's _wvad.TimeTexts,
    which _wvad.PlotCsv reads in place, not a list of str."""
    try:
        import pandas
    except ImportError:
        raise ImportError("wvad.read_bars needs pandas (pip install pandas, or Debian's python3-pandas)") from None
    try:
        raw = _read_raw(path_or_buffer, _columns_text(columns), encoding, date_order, decimal, skip_bad_rows,
                        native_times)
    except ValueError as error:
        raise ValueError(words(str(error))) from None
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
        warnings.warn(words(note), BarFileNote, stacklevel=stacklevel)
    return df
