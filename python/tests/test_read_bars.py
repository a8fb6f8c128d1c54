"""read_bars is the wvad program's own reader: on every bar file of the
program's tests it gives the bars the program evaluates (each shape its plain
twin's values, each time as the file writes it), its notes as warnings and
its refusals as ValueError with the program's text; and ``python -m wvad
FILE`` writes what ``wvad FILE`` writes, byte for byte."""
from __future__ import annotations

import csv
import io
import re
import shutil
import subprocess
import sys
import warnings
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import wvad
from wvad._read import in_keywords
from conftest import FIELDS, SOURCE_ROOT, assert_same_bits, read_bars as read_plainly

DATA = SOURCE_ROOT / "tests" / "program" / "data"
SHAPES = DATA / "shapes"
PLAIN = SHAPES / "plain.csv"

# The options a shape needs, as its case in tests/program/cases.py gives them,
# and its plain twin where that is not plain.csv.
OPTIONS = {
    "exchange-headerless.csv": ["--columns", "time=1,open=2,high=3,low=4,close=5,volume=6"],
    "futures-minutes.csv": ["--columns", "time=1,open=2,high=3,low=4,close=5,volume=6"],
    "headerless-date-time.csv": ["--columns", "date=1,time=2,open=3,high=4,low=5,close=6,volume=7"],
    "german.csv": ["--columns", "date=Datum,open=Eroeffnung,high=Hoch,low=Tief,close=Schluss,volume=Volumen"],
    "us-ampm.csv": ["--date-order", "mdy"],
    "date-and-datetime.csv": ["--columns", "time=Datetime"],
    "year-first-two-digit.csv": ["--date-order", "ymd"],
    "bad-rows.csv": ["--skip-bad-rows"],
    "two-currencies.csv": ["--columns", "volume=Volume BTC"],
}
TWINS = {
    "datasite-empty-volume.csv": "plain-volume-0.csv",
    "us-semicolon.csv": "plain-thousands.csv",
    "datasite-european.csv": "plain-thousands.csv",
    "plain-thousands.csv": "plain-thousands.csv",
    "plain-volume-0.csv": "plain-volume-0.csv",
}
SHAPE_FILES = sorted(p.name for p in SHAPES.iterdir() if p.suffix in (".csv", ".txt"))
BAR_FILES = ([SHAPES / name for name in SHAPE_FILES] +
             sorted(p for p in DATA.glob("*.csv") if not p.name.endswith(".wvad.csv")) +
             [SOURCE_ROOT / "data" / "sample-daily.csv"])


def keywords(options: list) -> dict:
    """read_bars' keywords for wvad's options."""
    out = {}
    for option, value in zip(options[::2], options[1::2] + [None]):
        if option == "--skip-bad-rows":
            out["skip_bad_rows"] = True
        elif option.startswith("--"):
            out[option[2:].replace("-", "_")] = value
    return out


def quietly(path: Path, **given) -> pd.DataFrame:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wvad.BarFileNote)
        return wvad.read_bars(path, **given)


def program_run(program: Path, args: list) -> subprocess.CompletedProcess:
    return subprocess.run([str(program), *args], capture_output=True, check=False)


@pytest.mark.parametrize("name", SHAPE_FILES)
def test_each_shape_gives_its_plain_twins_bars(name):
    bars = quietly(SHAPES / name, **keywords(OPTIONS.get(name, [])))
    plain = read_plainly(SHAPES / TWINS.get(name, "plain.csv"))
    assert list(bars.columns) == list(FIELDS)
    for field in FIELDS:
        assert_same_bits(bars[field].to_numpy(), plain[field], f"{name}: {field}")
    assert bars.index.name == "time" and bars.index.is_monotonic_increasing


@pytest.mark.parametrize("path", BAR_FILES, ids=lambda p: p.name)
def test_the_module_runs_on_what_the_program_reads(wvad_program, path):
    """python -m wvad FILE, through read_bars and frame, writes wvad FILE's
    bytes: its standard output (the time texts and every value to the bit)
    and its notes."""
    options = OPTIONS.get(path.name, [])
    expected = program_run(wvad_program, [*options, str(path)])
    assert expected.returncode == 0, expected.stderr
    got = subprocess.run([sys.executable, "-m", "wvad", *options, str(path)], capture_output=True, check=False)
    assert got.returncode == 0, got.stderr
    assert got.stdout == expected.stdout
    assert got.stderr == expected.stderr
    # The same through the functions themselves.
    frame = wvad.frame(quietly(path, **keywords(options)))
    # The csv module, as a time may hold a comma inside quotes ("Jan 28, 2023").
    rows = list(csv.reader(io.StringIO(expected.stdout.decode("utf-8"))))[1:]
    plots = np.array([[float(value) for value in row[1:4]] for row in rows])
    for i, name in enumerate(wvad.PLOT_NAMES):
        assert_same_bits(frame[name].to_numpy(), plots.reshape(len(frame), 3)[:, i], name)


def test_times_zones_and_fractions():
    zoned = quietly(SHAPES / "zones.csv")
    assert str(zoned.index.tz) == "UTC"
    minutes = pd.date_range("2024-01-02 10:00", periods=12, freq="30min", tz="UTC")
    assert list(zoned.index.floor("s")) == list(minutes)
    assert zoned.attrs["time_texts"][1] == "2024-01-02T18:30:00+08:00"
    fractions = quietly(SHAPES / "fractions.csv")
    assert fractions.index.tz is None
    assert fractions.index[1] - fractions.index[0] == pd.Timedelta(milliseconds=200)
    nanos = quietly(SHAPES / "unix-ns.csv")
    assert nanos.index[0] == pd.Timestamp("2024-01-02") + pd.Timedelta(nanoseconds=123)


def test_notes_are_warnings_and_buffers_read_alike():
    with pytest.warns(wvad.BarFileNote, match=r"datasite\.csv: note: the rows are newest first"):
        from_path = wvad.read_bars(SHAPES / "datasite.csv")
    data = (SHAPES / "datasite.csv").read_bytes()
    with pytest.warns(wvad.BarFileNote, match=r"^<buffer>: note: the rows are newest first"):
        from_bytes = wvad.read_bars(data)
    with pytest.warns(wvad.BarFileNote):
        from_text = wvad.read_bars(io.StringIO(data.decode("utf-8")))
    pd.testing.assert_frame_equal(from_path, from_bytes)
    pd.testing.assert_frame_equal(from_path, from_text)
    columns = {"date": "Datum", "open": "Eroeffnung", "high": "Hoch", "low": "Tief", "close": "Schluss",
               "volume": "Volumen"}
    pd.testing.assert_frame_equal(quietly(SHAPES / "german.csv", columns=columns), quietly(PLAIN))


@pytest.mark.parametrize("path, given", [
    (DATA / "bad" / "out-of-order.csv", {}),
    (DATA / "bad" / "mixed-marks.csv", {}),
    (DATA / "bad" / "mixed-currencies.csv", {}),
    (SHAPES / "bad-rows.csv", {}),
    (SHAPES / "us-ampm.csv", {}),
    (DATA / "bad" / "ambiguous-decimal.csv", {}),
    (PLAIN, {"date_order": "ydm"}),
    (PLAIN, {"encoding": "latin-9"}),
    (PLAIN, {"columns": "vol=6"}),
    (DATA / "bad" / "nowhere.csv", {}),
], ids=lambda x: getattr(x, "name", str(x)))
def test_refusals_are_value_errors_with_the_programs_text(wvad_program, path, given):
    options = [part for key, value in given.items() for part in (f"--{key.replace('_', '-')}", value)]
    refused = program_run(wvad_program, [*options, str(path)])
    assert refused.returncode == 2
    message = refused.stderr.decode("utf-8").strip().removeprefix("wvad: ")
    if given:  # an argument's refusal names the keyword, not the option
        message = message.replace("--date-order ", "date_order=").replace("--encoding ", "encoding=")
    # The options a message suggests, as read_bars' keywords (their words: test_messages_name_the_keywords).
    message = in_keywords(message)
    with pytest.raises(ValueError) as raised:
        wvad.read_bars(path, **given)
    assert str(raised.value) == message


def test_a_name_that_would_move_the_terminal_is_shown_escaped_as_the_program_shows_it(wvad_program, tmp_path):
    path = tmp_path / "bad\x1b]0;T\x07\u202e.csv"
    shutil.copyfile(DATA / "bad" / "bad-number.csv", path)
    refused = program_run(wvad_program, [str(path)])
    message = refused.stderr.decode("utf-8").strip().removeprefix("wvad: ")
    assert "bad\\x1b]0;T\\x07\\xe2\\x80\\xae.csv:" in message
    with pytest.raises(ValueError) as raised:
        wvad.read_bars(path)
    assert str(raised.value) == in_keywords(message)


def test_a_time_pandas_cannot_hold_is_refused_by_name():
    with pytest.raises(ValueError, match=r"'9223372036854775807' \(bar 1\) is outside the years 1677-2262"):
        wvad.read_bars(b"Time,Open,High,Low,Close,Volume\n1,1,2,1,2,10\n9223372036854775807,1,2,1,2,10\n")


HEADER = b"Date,Open,High,Low,Close,Volume\n"


@pytest.mark.parametrize("data, message", [
    (HEADER + b"2024-01-02,1,2,0.5,1.5,100\n2024-01-03,x,2,0.5,1.5,100\n2024-01-04,1,2,0.5,1.5,100\n",
     '<buffer>:3: Open: not a number: "x" (skip_bad_rows=True skips the rows that cannot be read)'),
    (HEADER + b"01/02/2024,1,2,0.5,1.5,100\n02/03/2024,1,2,0.5,1.5,100\n",
     '<buffer>:2: Date: "01/02/2024" could be day-first or month-first and no row of the file decides; '
     'give date_order="dmy" or date_order="mdy"'),
    (b"Date,Open,High,Low,Close,Vol2\n2024-01-02,1,2,0.5,1.5,100\n",
     "name other columns with columns=, e.g. columns={'volume': 'Vol2'}"),
    (b"2024-01-02;1;2;0.5;1.5\n2024-01-03;1;2;0.5;1.5\n",
     "give the columns' positions, e.g. columns={'time': 1, 'open': 2, 'high': 3, 'low': 4, 'close': 5, "
     "'volume': 6}"),
    (b"\xff\xfeD\x00\x00\x00", 'try encoding="utf-16"'),
    # The bar rules, as every front door keeps them.
    (HEADER + b"2024-01-02,1,2,0.5,1.5,100\n2024-01-03,1,0.4,0.5,1.5,100\n", '<buffer>:3: High "0.4" is below Low "0.5"'),
    (HEADER + b"2024-01-02,1,2,0.5,1.5,-100\n", '<buffer>:2: Volume: negative: "-100"'),
])
def test_messages_name_read_bars_keywords(data, message):
    with pytest.raises(ValueError) as raised:
        wvad.read_bars(data)
    assert message in str(raised.value)
    assert "--" not in str(raised.value)


@pytest.mark.parametrize("path", [str(PLAIN) + "\0junk", "a\0b.csv", Path("a\0b.csv"), "\0"])
def test_a_path_holding_a_nul_byte_is_refused_by_its_whole_name(path):
    shown = repr(str(path))
    with pytest.raises(ValueError, match=f"^read_bars: the path {re.escape(shown)} holds a NUL byte"):
        wvad.read_bars(path)


def test_ctrl_c_stops_a_reading_that_would_not_end():
    """Standard input held open and silent: the reader waits for ever, the
    call ends at Ctrl-C."""
    import signal
    import time

    reading = subprocess.Popen([sys.executable, "-c", "import wvad; wvad.read_bars('-')"], stdin=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    reading.stdin.write(b"Date,Open,High,Low,Close,Volume\n2024-01-02,1,2,0.5,1.5,100\n")
    reading.stdin.flush()
    time.sleep(1.0)  # the interpreter up and the reader waiting
    reading.send_signal(signal.SIGINT)
    try:
        _, err = reading.communicate(timeout=2)
    finally:
        reading.kill()
    assert b"KeyboardInterrupt" in err
