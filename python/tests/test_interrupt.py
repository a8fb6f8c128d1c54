"""Ctrl-C during a long evaluation, of many symbols or of one history, stops
it: the signal's handler runs while the kernel's threads are still at work,
and the call raises what the handler raised."""
from __future__ import annotations

import _thread
import os
import signal
import threading
import time

import numpy as np
import pandas as pd
import pytest

import wvad
from conftest import FIELDS, daily_bars

TASKS = "/proc/self/task"  # one entry per thread of the process

pytestmark = pytest.mark.skipif(not os.path.isdir(TASKS) or (os.cpu_count() or 1) < 2,
                                reason="needs /proc's thread list and two cores, for the kernel's threads")


def threads() -> int:
    return len(os.listdir(TASKS))


@pytest.fixture(scope="module")
def long_call_bars():
    """600 symbols of 3,000 bars with lengths of 3,000: every bar sums a whole
    warm-up window, seconds of work in all, each symbol a small part of it."""
    one = daily_bars(3000, seed=5)
    return {field: np.tile(one[field], 600) for field in FIELDS}, np.repeat(np.arange(600), 3000)


def one_history(bars, codes):
    """All the bars as one history, a NaN close every 3,000 bars: every sum
    is summed afresh, so the line and the average each take seconds."""
    with_nans = dict(bars, close=bars["close"].copy())
    with_nans["close"][::3000] = np.nan
    return wvad.compute(*with_nans.values(), sum_length=3000, avg_length=3000)


def by_codes(bars, codes):
    return wvad.compute(*bars.values(), sum_length=3000, avg_length=3000, by=codes)


def by_column(bars, codes):
    return wvad.frame(pd.DataFrame(dict(bars, symbol=codes)), sum_length=3000, avg_length=3000, by="symbol")


@pytest.mark.parametrize("call", [by_codes, by_column, one_history])
def test_ctrl_c_stops_a_long_call(long_call_bars, call):
    bars, codes = long_call_bars
    before = threads()
    seen = []
    handled = threading.Event()

    def handler(signum, frame):
        seen.append(threads())
        handled.set()
        raise KeyboardInterrupt

    # Once the kernel's threads run; alive until the handler has counted the
    # threads, so that the count is this thread and the kernel's.
    def press_ctrl_c():
        while threads() <= before + 1:
            time.sleep(0.001)
        _thread.interrupt_main()
        handled.wait(60)

    previous = signal.signal(signal.SIGINT, handler)
    try:
        presser = threading.Thread(target=press_ctrl_c, daemon=True)
        presser.start()
        with pytest.raises(KeyboardInterrupt):
            call(bars, codes)
        presser.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert seen and seen[0] > before + 1, "the handler ran only after the kernel's threads had finished"
    assert threads() == before  # every thread joined
    small = {field: values[:6000] for field, values in bars.items()}
    assert len(by_codes(small, codes[:6000]).wvad) == 6000  # still usable
