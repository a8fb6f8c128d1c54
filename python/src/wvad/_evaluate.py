"""Checked price columns through either engine, group by group, with the
warm-up blanked when asked."""
from __future__ import annotations

from typing import List, Optional, Tuple

import numpy as np

from . import _checks, _wvad
from ._groups import Groups, gathered, scattered
from ._native import MODULE, lines_from_plots

Lines = Tuple[np.ndarray, np.ndarray, np.ndarray, int]


def _by_kernel(columns: List[np.ndarray], groups: Groups, sum_length: Optional[float],
               avg_length: Optional[float], block: Optional[np.ndarray] = None) -> Lines:
    """The kernel's lines in the input's row order (each group's rows
    gathered by the kernel on its threads); written into the rows of `block`
    (zeroed, three rows of one value per bar) when given."""
    lengths = _checks.kernel_lengths(sum_length, avg_length)
    if block is not None:
        _, _, lookback = _wvad.kernel_compute(*columns, groups.bounds, *lengths, wvad_out=block[0],
                                              wvad_avg_out=block[1], order=groups.order)
        return block[0], block[1], block[2], lookback
    wvad, wvad_avg, lookback = _wvad.kernel_compute(*columns, groups.bounds, *lengths, order=groups.order)
    # The module's zero line: +0.0 on every bar.
    return wvad, wvad_avg, np.zeros(len(wvad)), lookback


def _by_module(columns: List[np.ndarray], bounds: np.ndarray, sum_length: Optional[float],
               avg_length: Optional[float]) -> Lines:
    parameters = _checks.parameters(sum_length, avg_length)
    if len(bounds) <= 2:
        plots, lookback, _ = MODULE.compute(*columns, parameters)
        return (*lines_from_plots(plots, len(columns[0])), lookback)
    parts, lookback = [], 0
    for start, stop in zip(bounds[:-1], bounds[1:]):
        plots, group_lookback, _ = MODULE.compute(*(column[start:stop] for column in columns), parameters)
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
           avg_length: Optional[float], warmup: str, block: Optional[np.ndarray] = None) -> Lines:
    """The lines in the input's row order, the warm-up blanked when asked;
    the kernel writes them into `block`'s rows when it is given."""
    engine = _checks.engine(engine)
    warmup = _checks.warmup(warmup)
    if engine == "arrays":
        lines = _by_kernel(columns, groups, sum_length, avg_length, block)
    else:
        grouped = _by_module([gathered(groups, column) for column in columns], groups.bounds, sum_length, avg_length)
        lines = (*(scattered(groups, line) for line in grouped[:3]), grouped[3])
    wvad, wvad_avg, _, lookback = lines
    if warmup == "nan":
        _blank_warmup(groups, wvad, wvad_avg, lookback, _checks.average_window(avg_length))
    return lines


def evaluate(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
             avg_length: Optional[float], warmup: str) -> Lines:
    """(wvad, wvad_avg, zero, lookback) in the input's row order; `columns`
    are checked, contiguous float64 and in the input's row order."""
    wvad, wvad_avg, zero, lookback = _lines(columns, groups, engine, sum_length, avg_length, warmup)
    return wvad, wvad_avg, zero, int(lookback)


def evaluate_block(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
                   avg_length: Optional[float], warmup: str) -> Tuple[np.ndarray, int]:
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
    lines = _lines(columns, groups, engine, sum_length, avg_length, warmup, block if in_place else None)
    if not in_place:
        for row, line in zip(block, lines[:3]):
            row[:] = line
    return block, int(lines[3])
