"""Shared fixtures: the repository's sample bars and the `wvad` program to
compare with. The tests run against the installed package, not the source."""
from __future__ import annotations

import csv
import os
from pathlib import Path
from typing import Dict

import numpy as np
import pytest

SOURCE_ROOT = Path(__file__).resolve().parents[2]
SAMPLE = SOURCE_ROOT / "data" / "sample-daily.csv"
FIELDS = ("open", "high", "low", "close", "volume")


def assert_same_bits(actual: np.ndarray, expected: np.ndarray, what: str = "values") -> None:
    """Equal to the bit, NaN and the sign of zero included."""
    actual = np.ascontiguousarray(actual, dtype=np.float64)
    expected = np.ascontiguousarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape, f"{what}: shape {actual.shape} != {expected.shape}"
    differ = np.flatnonzero(actual.view(np.uint64) != expected.view(np.uint64))
    assert differ.size == 0, (
        f"{what}: {differ.size} values differ, first at {differ[0]}: {actual[differ[0]]!r} != {expected[differ[0]]!r}"
    )


def read_bars(path: Path) -> Dict[str, np.ndarray]:
    """The price columns of a bar CSV, each field read exactly as text to double."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = [name.strip().lower() for name in rows[0]]
    return {field: np.array([float(row[header.index(field)]) for row in rows[1:]]) for field in FIELDS}


@pytest.fixture(scope="session")
def sample_bars() -> Dict[str, np.ndarray]:
    return read_bars(SAMPLE)


@pytest.fixture(scope="session")
def wvad_program() -> Path:
    program = Path(os.environ.get("WVAD_PROGRAM", SOURCE_ROOT / "build" / "linux" / "bin" / "wvad"))
    if not program.is_file():
        pytest.fail(f"no wvad program at {program}: build it (cmake --preset linux && "
                    "cmake --build --preset linux) or set WVAD_PROGRAM")
    return program


@pytest.fixture
def random_bars() -> Dict[str, np.ndarray]:
    """Random-walk bars with flat and volume-less ones among them."""
    return random_walk(np.random.default_rng(11), 300)


def random_walk(rng: np.random.Generator, count: int) -> Dict[str, np.ndarray]:
    close = 50.0 * np.exp(np.cumsum(rng.normal(0.0, 0.02, count)))
    open_ = close * np.exp(rng.normal(0.0, 0.01, count))
    high = np.maximum(open_, close) * (1.0 + np.abs(rng.normal(0.0, 0.01, count)))
    low = np.minimum(open_, close) * (1.0 - np.abs(rng.normal(0.0, 0.01, count)))
    volume = np.round(rng.uniform(1e4, 1e6, count))
    flat = rng.random(count) < 0.03
    high[flat] = low[flat] = close[flat] = open_[flat]
    volume[rng.random(count) < 0.03] = 0.0
    return {"open": open_, "high": high, "low": low, "close": close, "volume": volume}
