"""Checked price columns through either engine, group by group, with the
warm-up blanked when asked."""
from __future__ import annotations

from typing import List, Optional, Tuple

import numpy as np

from . import _checks, _wvad
from ._groups import Groups, gathered, scattered
from ._native import MODULE, lines_from_plots

Lines = Tuple[np.ndarray, np.ndarray, np.ndarray, int]


def _by_kernel(columns: List[np.ndarray], bounds: np.ndarray, sum_length: Optional[float],
               avg_length: Optional[float]) -> Lines:
    lengths = _checks.kernel_lengths(sum_length, avg_length)
    wvad, wvad_avg, lookback = _wvad.kernel_compute(*columns, bounds, *lengths)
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
    that still take one of them in."""
    if lookback <= 0 or len(wvad) == 0:
        return
    position = np.arange(len(wvad)) - groups.starts(len(wvad))
    wvad[position < lookback] = np.nan
    wvad_avg[position < lookback + window - 1] = np.nan


def evaluate(columns: List[np.ndarray], groups: Groups, engine: str, sum_length: Optional[float],
             avg_length: Optional[float], warmup: str) -> Lines:
    """(wvad, wvad_avg, zero, lookback) in the input's row order; `columns`
    are checked, contiguous float64 and in the input's row order."""
    engine = _checks.engine(engine)
    warmup = _checks.warmup(warmup)
    grouped = [gathered(groups, column) for column in columns]
    run = _by_kernel if engine == "arrays" else _by_module
    wvad, wvad_avg, zero, lookback = run(grouped, groups.bounds, sum_length, avg_length)
    if warmup == "nan":
        _blank_warmup(groups, wvad, wvad_avg, lookback, _checks.average_window(avg_length))
    return scattered(groups, wvad), scattered(groups, wvad_avg), scattered(groups, zero), int(lookback)
