"""``python -m wvad FILE [options]``: the plots of a bar file, as ``wvad FILE``
writes them, through ``read_bars`` and ``frame``."""
from __future__ import annotations

import argparse
import sys
import warnings
from typing import List, Optional, Sequence

from . import _wvad
from ._frame import frame
from ._native import PLOT_NAMES
from ._read import BarFileNote, read_bars


def _field(text: str) -> str:
    """A CSV field, quoted where it must be, as wvad quotes it."""
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def plots_csv(times: Sequence[str], columns: Sequence[Sequence[str]]) -> str:
    """The plot CSV: a header, then each bar's time text and values."""
    lines = ["time," + ",".join(_field(name) for name in PLOT_NAMES)]
    for i, time in enumerate(times):
        lines.append(_field(time) + "," + ",".join(column[i] for column in columns))
    return "\n".join(lines) + "\n"


def main(argv: Optional[List[str]] = None) -> int:
    """Reads FILE, evaluates it and writes the plots to standard output (or --out)."""
    parser = argparse.ArgumentParser(prog="python -m wvad", description=__doc__)
    parser.add_argument("file", help='the bar file ("-" for standard input)')
    parser.add_argument("--sum", type=float, default=None, help="SumLength")
    parser.add_argument("--avg", type=float, default=None, help="AvgLength")
    parser.add_argument("--columns", help="which column is which: date=NAME,...,volume=NAME, or positions")
    parser.add_argument("--encoding", help="utf-8, utf-16 or gbk")
    parser.add_argument("--date-order", help="dmy, mdy or ymd")
    parser.add_argument("--decimal", help="the prices' decimal mark: , or .")
    parser.add_argument("--skip-bad-rows", action="store_true", help="skip rows that cannot be read")
    parser.add_argument("--engine", choices=("arrays", "module"), default="arrays", help="the evaluation")
    parser.add_argument("-o", "--out", help="write the CSV here instead of standard output")
    args = parser.parse_args(argv)

    def show(message: warnings.WarningMessage) -> None:
        print(f"wvad: {message.message}", file=sys.stderr)

    try:
        with warnings.catch_warnings(record=True) as notes:
            warnings.simplefilter("always", BarFileNote)
            bars = read_bars(args.file, args.columns, args.encoding, args.date_order, args.skip_bad_rows,
                             decimal=args.decimal)
        for note in notes:
            show(note)
        plots = frame(bars, args.sum, args.avg, engine=args.engine)
    except ValueError as error:
        print(f"wvad: {error}", file=sys.stderr)
        return 2
    text = plots_csv(bars.attrs["time_texts"], [_wvad.number_texts(plots[name].to_numpy()) for name in PLOT_NAMES])
    if args.out:
        with open(args.out, "w", encoding="utf-8", newline="") as out:
            out.write(text)
    else:
        sys.stdout.buffer.write(text.encode("utf-8"))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
