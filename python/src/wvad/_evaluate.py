"""Checked price columns through either engine, group by group, with the
warm-up blanked when asked."""
from __future__ import annotations

import math
from typing import Callable, List, Optional, Tuple

import numpy as np

from . import _checks, _wvad
from ._groups import Groups, gathered, scattered
from ._native import MODULE, lines_from_plots

Lines = Tuple[np.ndarray, np.ndarray, np.ndarray, int]
# Which bar a row is, for a message: "bar 7", or a frame's row and time.
Where = Callable[[int], str]

# The module is fed a run of bars at a time, Ctrl-C checked between runs:
# this many bars (a third of a second or so; a run costs little, but more
# runs cost more), fewer while its windows are summed in full, so that a run
# sums at most RUN_WARMUP_VALUES of them.
RUN_BARS = 1 << 20
RUN_WARMUP_VALUES = 30_000_000


def bar_number(row: int) -> str:
    return f"bar {row}"


def _by_kernel(columns: List[np.ndarray], groups: Groups, sum_length: Optional[float],
               avg_length: Optional[float], where: Where, block: Optional[np.ndarray] = None) -> Lines:
    """The kernel's lines in the input's row order (each group's rows
    gathered by the kernel on its threads); written into the rows of `block`
    (zeroed, three rows of one value per bar) when given. The kernel checks
    the bar rules as it reads the prices; a bar that breaks one is refused."""
    lengths = _checks.kernel_lengths(sum_length, avg_length)
    if block is not None:
        _, _, lookback, faulty = _wvad.kernel_compute(*columns, groups.bounds, *lengths, wvad_out=block[0],
                                                      wvad_avg_out=block[1], order=groups.order)
        _checks.refuse_faulty_bar(faulty, columns, where)
        return block[0], block[1], block[2], lookback
    wvad, wvad_avg, lookback, faulty = _wvad.kernel_compute(*columns, groups.bounds, *lengths, order=groups.order)
    _checks.refuse_faulty_bar(faulty, columns, where)
    # The module's zero line: +0.0 on every bar.
    return wvad, wvad_avg, np.zeros(len(wvad)), lookback


def run_bounds(count: int, sum_length: Optional[float], avg_length: Optional[float],
               run_bars: int = RUN_BARS) -> List[int]:
    """The first bar of each run the module is fed, and `count`, from 0."""
    lengths = [_checks.DEFAULT_LENGTHS[0] if sum_length is None else float(sum_length),
               _checks.DEFAULT_LENGTHS[1] if avg_length is None else float(avg_length)]
    per_bar = sum(max(1, math.floor(length + 0.5)) for length in lengths)
    warmup = min(count, math.ceil(max(lengths)))
    step = max(1, min(run_bars, RUN_WARMUP_VALUES // per_bar))
    if warmup <= step:  # the warm-up fits in the first run
        return [*range(0, count, run_bars), count]
    return [*range(0, warmup, step), *range(warmup, count, run_bars), count]


def _module_history(columns: List[np.ndarray], parameters: List[float], sum_length: Optional[float],
                    avg_length: Optional[float]) -> Tuple[List[Tuple[bytes, np.ndarray]], int]:
    plots, lookback, _ = MODULE.compute(*columns, parameters, run_bounds(len(columns[0]), sum_length, avg_length))
    return plots, lookback


def _by_module(columns: List[np.ndarray], bounds: np.ndarray, sum_length: Optional[float],
               avg_length: Optional[float]) -> Lines:
    parameters = _checks.parameters(sum_length, avg_length)
    _checks.module_warmup(sum_length, avg_length, np.diff(bounds).tolist())
    if len(bounds) <= 2:
        plots, lookback = _module_history(columns, parameters, sum_length, avg_length)
        return (*lines_from_plots(plots, len(columns[0])), lookback)
    parts, lookback = [], 0
    for start, stop in zip(bounds[:-1], bounds[1:]):
        plots, group_lookback = _module_history([column[start:stop] for column in columns], parameters,
                                                sum_length, avg_length)
        parts.append(lines_from_plots(plots, int(stop - start)))
        lookback = max(lookback, group_lookback)
    return (*(np.concatenate(line) for line in zip(*parts)), lookback)


def _blank_warmup(groups: Groups, wvad: np.ndarray, wvad_avg: np.ndarray, lookback: int, window: int) -> None:
    """NaN on each group's first `lookback` WVAD values and on the averages
    that still take one of them in (lines in the input's row order)."""
    if lookback <= 0 or len(wvad) == 0:
        return
    position = np.arange(len(wvad)) - groups.starts(len(wvad))
    for line, first in ((wvad, lookback), (wvad_avg, lookback + window - 1)):
        blank = position < first
        line[blank if groups.order is None else groups.order[blank]] = np.nan


def _lines(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
           avg_length: Optional[float], warmup: str, where: Where, block: Optional[np.ndarray] = None) -> Lines:
    """The lines in the input's row order, the warm-up blanked when asked;
    the kernel writes them into `block`'s rows when it is given."""
    engine = _checks.engine(engine)
    warmup = _checks.warmup(warmup)
    if engine == "arrays":
        lines = _by_kernel(columns, groups, sum_length, avg_length, where, block)
    else:
        _checks.refuse_faulty_bar(_wvad.first_faulty_bar(columns[1], columns[2], columns[4]), columns, where)
        grouped = _by_module([gathered(groups, column) for column in columns], groups.bounds, sum_length, avg_length)
        lines = (*(scattered(groups, line) for line in grouped[:3]), grouped[3])
    wvad, wvad_avg, _, lookback = lines
    if warmup == "nan":
        _blank_warmup(groups, wvad, wvad_avg, lookback, _checks.average_window(avg_length))
    return lines


def evaluate(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
             avg_length: Optional[float], warmup: str, where: Where = bar_number) -> Lines:
    """(wvad, wvad_avg, zero, lookback) in the input's row order; `columns`
    are checked, contiguous float64 and in the input's row order."""
    wvad, wvad_avg, zero, lookback = _lines(columns, groups, engine, sum_length, avg_length, warmup, where)
    return wvad, wvad_avg, zero, int(lookback)


def evaluate_block(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
                   avg_length: Optional[float], warmup: str, where: Where = bar_number) -> Tuple[np.ndarray, int]:
    """(block, lookback): evaluate's three lines as the rows of one (3, n)
    float64 array in the input's row order, the shape of a pandas frame's
    block of three float columns. A frame takes it as it stands; three
    separate arrays would be copied into such a block by the frame's first
    selection of columns (and a groupby's), which on a busy machine costs as
    much as the evaluation. The kernel writes the first two rows in place;
    the zero line is the block's row as allocated, zeroed (which also costs
    less here than an uninitialised block written with zeros: numpy asks for
    huge pages for the latter, and Linux compacting memory for them costs
    more than the pages)."""
    count = len(columns[0]) if columns else 0
    block = np.zeros((3, count))
    in_place = engine == "arrays"
    lines = _lines(columns, groups, engine, sum_length, avg_length, warmup, where, block if in_place else None)
    if not in_place:
        for row, line in zip(block, lines[:3]):
            row[:] = line
    return block, int(lines[3])
