"""``python -m wvad FILE [options]``: the plots of a bar file, as ``wvad FILE``
writes them, through ``read_bars`` and ``frame``."""
from __future__ import annotations

import argparse
import math
import re
import sys
import warnings
from typing import Any, Iterator, List, NoReturn, Optional, Sequence

import numpy as np

from . import _checks, _wvad
from ._frame import frame
from ._native import PLOT_NAMES
from ._read import BarFileNote, bars_read


def plots_csv(times: Any, columns: Sequence[Any]) -> Iterator[bytes]:
    """The plot CSV in pieces, by wvad's own writer: a header, then each
    bar's time text (`times`: a list of str or the reader's _wvad.TimeTexts)
    and values; `columns` are the plots' float64 values in the order of
    PLOT_NAMES."""
    return iter(_wvad.PlotCsv(times, [np.asarray(column, dtype=np.float64) for column in columns]))


class _Parser(argparse.ArgumentParser):
    """argparse, its refusals one line and exit 2, as the program's."""

    def error(self, message: str) -> NoReturn:
        self.exit(2, f"{self.prog}: {message} (--help lists the options)\n")


# The package's words for an argument in its messages, and the command's options for them.
_OPTION_NAMES = ((re.compile(r'engine="module"'), "--engine module"), (re.compile(r"\bsum_length\b"), "--sum"),
                 (re.compile(r"\bavg_length\b"), "--avg"))


def _in_options(message: str) -> str:
    for pattern, option in _OPTION_NAMES:
        message = pattern.sub(option, message)
    return message


def _engine(args: argparse.Namespace) -> str:
    """The engine asked for; the module where the kernel does not take the
    lengths, with the program's note."""
    if args.engine == "module" or (args.sum is None and args.avg is None):
        return args.engine
    _checks.parameters(args.sum, args.avg)  # what neither engine takes
    sum_length = _wvad.DEFAULT_SUM_LENGTH if args.sum is None else args.sum
    avg_length = _wvad.DEFAULT_AVG_LENGTH if args.avg is None else args.avg
    covered = all(math.isfinite(n) and n.is_integer() and _wvad.KERNEL_MIN_LENGTH <= n <= _wvad.KERNEL_MAX_LENGTH
                  for n in (float(sum_length), float(avg_length)))
    if covered:
        return args.engine
    shown = _wvad.number_texts([sum_length, avg_length])
    print(f"wvad: note: --engine arrays takes whole lengths from {_wvad.KERNEL_MIN_LENGTH} to "
          f"{_wvad.KERNEL_MAX_LENGTH}, not SumLength {shown[0]}, AvgLength {shown[1]}; the module evaluates instead",
          file=sys.stderr)
    return "module"


def main(argv: Optional[List[str]] = None) -> int:
    """Reads FILE, evaluates it and writes the plots to standard output (or
    --out, all or nothing, never over FILE). 2 for a bad file, option or
    output, with one line on standard error."""
    parser = _Parser(prog="python -m wvad", description=__doc__)
    parser.add_argument("file", help='the bar file ("-" for standard input)')
    parser.add_argument("--version", action="version", version=f"wvad {_wvad.__version__}")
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

    outputs = _wvad.OutputSet() if args.out else None
    try:
        return _run(args, outputs)
    except (ValueError, OSError) as error:
        print(f"wvad: {_in_options(str(error))}", file=sys.stderr)
        return 2
    finally:
        if outputs is not None:
            outputs.close()  # what was not committed is removed


def _run(args: argparse.Namespace, outputs: Any) -> int:
    output = None
    if outputs is not None:
        if "\0" in args.out:
            raise ValueError(f"{args.out!r}: holds a NUL byte, which no file name can hold")
        output = outputs.add(args.out)
        outputs.refuse_inputs([args.file])
        for note in outputs.prepare():
            print(f"wvad: {note}", file=sys.stderr)
    with warnings.catch_warnings(record=True) as notes:
        warnings.simplefilter("always", BarFileNote)
        bars = bars_read(args.file, args.columns, args.encoding, args.date_order, args.skip_bad_rows,
                         decimal=args.decimal, native_times=True)
    for note in notes:
        print(f"wvad: {note.message}", file=sys.stderr)
    engine = _checks.engine(_engine(args))
    plots = frame(bars, args.sum, args.avg, engine=engine)
    times = bars.attrs["time_texts"]
    del bars  # the bars given back before the writer takes in the times
    pieces = plots_csv(times, [plots[name].to_numpy() for name in PLOT_NAMES])
    del times, plots  # the writer holds what it reads
    if outputs is not None:
        outputs.write_pieces(output, pieces)  # never the whole CSV at once
        outputs.commit()
    else:
        for piece in pieces:
            sys.stdout.buffer.write(piece)
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(128 + 2)  # as a shell shows SIGINT; the outputs are removed already
