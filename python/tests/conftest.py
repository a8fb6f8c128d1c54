"""Shared fixtures: the repository's sample bars, the project's seeded bar
series and the `wvad` program to compare with. The tests run against the
installed package, not the source."""
from __future__ import annotations

import csv
import io
import os
import subprocess
from pathlib import Path
from typing import Dict

import numpy as np
import pytest

SOURCE_ROOT = Path(__file__).resolve().parents[2]
SAMPLE = SOURCE_ROOT / "data" / "sample-daily.csv"
FIELDS = ("open", "high", "low", "close", "volume")


ENGINES = ("arrays", "module")


@pytest.fixture(params=ENGINES)
def engine(request) -> str:
    """Each test taking it runs once for the array kernel and once for the module."""
    return request.param


def assert_same_bits(actual: np.ndarray, expected: np.ndarray, what: str = "values") -> None:
    """Equal to the bit, the sign of zero included; a NaN equals a NaN whatever its payload."""
    actual = np.ascontiguousarray(actual, dtype=np.float64)
    expected = np.ascontiguousarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape, f"{what}: shape {actual.shape} != {expected.shape}"
    both_nan = np.isnan(actual) & np.isnan(expected)
    differ = np.flatnonzero((actual.view(np.uint64) != expected.view(np.uint64)) & ~both_nan)
    assert differ.size == 0, (
        f"{what}: {differ.size} values differ, first at {differ[0]}: {actual[differ[0]]!r} != {expected[differ[0]]!r}"
    )


def read_bars(path: Path) -> Dict[str, np.ndarray]:
    """The price columns of a bar CSV, each field read exactly as text to double."""
    with open(path, newline="", encoding="utf-8") as f:
        return parse_bars(f.read())


def parse_bars(text: str) -> Dict[str, np.ndarray]:
    """The price columns of a bar CSV's text."""
    rows = list(csv.reader(io.StringIO(text)))
    header = [name.strip().lower() for name in rows[0]]
    return {field: np.array([float(row[header.index(field)]) for row in rows[1:]]) for field in FIELDS}


@pytest.fixture(scope="session")
def sample_bars() -> Dict[str, np.ndarray]:
    return read_bars(SAMPLE)


def program_path() -> Path:
    """The wvad program of the build the tests compare with."""
    return Path(os.environ.get("WVAD_PROGRAM", SOURCE_ROOT / "build" / "linux" / "bin" / "wvad"))


@pytest.fixture(scope="session")
def wvad_program() -> Path:
    program = program_path()
    if not program.is_file():
        pytest.fail(f"no wvad program at {program}: build it (cmake --preset linux && "
                    "cmake --build --preset linux) or set WVAD_PROGRAM")
    return program


@pytest.fixture
def random_bars() -> Dict[str, np.ndarray]:
    """Seeded daily bars with halted and volume-less days among them."""
    return daily_bars(300, seed=11)


def daily_bars(count: int, seed: int) -> Dict[str, np.ndarray]:
    """The project's seeded daily series (testing/bars.h), as wvad_make_bars writes it."""
    maker = program_path().with_name("wvad_make_bars")
    if not maker.is_file():
        pytest.fail(f"no bar generator at {maker}: build the target wvad_make_bars")
    made = subprocess.run([str(maker), "--daily", str(count), "-", str(seed)], check=True, capture_output=True,
                          text=True)
    return parse_bars(made.stdout)
