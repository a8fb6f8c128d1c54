"""``python -m wvad`` writes as the program writes: all or nothing, never over
its input, a user's error in one line with exit 2 and no traceback."""
from __future__ import annotations

import os
import resource
import subprocess
import sys
from pathlib import Path

import pytest

import wvad

BARS = (b"Date,Open,High,Low,Close,Volume\n" +
        b"".join(b"2024-01-%02d,10,11,9,10.5,%d\n" % (day, 100 * day) for day in range(2, 30)))
OLD = b"what was there before\n"


def run(*args: str, cwd: Path, limit_bytes: int = 0) -> subprocess.CompletedProcess:
    def limited() -> None:
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))

    return subprocess.run([sys.executable, "-m", "wvad", *args], cwd=cwd, capture_output=True, check=False,
                          preexec_fn=limited if limit_bytes else None)


def refused(done: subprocess.CompletedProcess) -> str:
    """The one line a refusal prints (exit 2, no traceback)."""
    assert done.returncode == 2, done.stderr
    text = done.stderr.decode("utf-8")
    assert text.count("\n") == 1 and "Traceback" not in text, text
    return text


@pytest.fixture
def folder(tmp_path: Path) -> Path:
    (tmp_path / "bars.csv").write_bytes(BARS)
    return tmp_path


def test_writes_what_it_prints(folder):
    printed = run("bars.csv", cwd=folder)
    assert printed.returncode == 0, printed.stderr
    assert run("bars.csv", "-o", "out.csv", cwd=folder).returncode == 0
    assert (folder / "out.csv").read_bytes() == printed.stdout
    (folder / "old.csv").write_bytes(OLD)
    assert run("bars.csv", "-o", "old.csv", cwd=folder).returncode == 0
    assert (folder / "old.csv").read_bytes() == printed.stdout
    assert sorted(path.name for path in folder.iterdir()) == ["bars.csv", "old.csv", "out.csv"]


@pytest.mark.parametrize("make_output", [
    lambda folder: "bars.csv",                       # its own name
    lambda folder: str(folder / "bars.csv"),         # another spelling of it
    lambda folder: os.link(folder / "bars.csv", folder / "hard.csv") or "hard.csv",   # the same inode
    lambda folder: os.symlink("bars.csv", folder / "link.csv") or "link.csv",        # a link to it
])
def test_never_writes_over_its_input(folder, make_output):
    output = make_output(folder)
    line = refused(run("bars.csv", "-o", output, cwd=folder))
    assert line == f"wvad: {output}: is also an input (bars.csv); the output would replace it\n"
    assert (folder / "bars.csv").read_bytes() == BARS


def test_never_writes_over_standard_input(folder):
    with open(folder / "bars.csv", "rb") as given:
        done = subprocess.run([sys.executable, "-m", "wvad", "-", "-o", "bars.csv"], cwd=folder, stdin=given,
                              capture_output=True, check=False)
    assert refused(done) == "wvad: bars.csv: is also standard input; the output would replace it\n"
    assert (folder / "bars.csv").read_bytes() == BARS


@pytest.mark.parametrize("output, line", [
    (".", "wvad: .: is a directory; the output would replace it\n"),
    ("missing/out.csv", "wvad: missing/out.csv: cannot write: the folder missing does not exist\n"),
])
def test_a_target_that_cannot_be_written_is_refused_in_one_line(folder, output, line):
    assert refused(run("bars.csv", "-o", output, cwd=folder)) == line
    assert sorted(path.name for path in folder.iterdir()) == ["bars.csv"]


def test_a_target_holding_a_nul_byte_is_refused(folder, monkeypatch, capsys):
    # No command line can hold one: main's own argument list can.
    from wvad.__main__ import main

    monkeypatch.chdir(folder)
    assert main(["bars.csv", "-o", "out\0.csv"]) == 2
    assert capsys.readouterr().err == "wvad: 'out\\x00.csv': holds a NUL byte, which no file name can hold\n"
    assert sorted(path.name for path in folder.iterdir()) == ["bars.csv"]


def test_a_write_that_fails_leaves_the_target_as_it_was(folder):
    """A file-size limit below the output's size (as a full disk fails a
    write): the old target intact, no temporary file left, one line."""
    (folder / "old.csv").write_bytes(OLD)
    line = refused(run("bars.csv", "-o", "old.csv", cwd=folder, limit_bytes=200))
    assert line.startswith("wvad: ") and "old.csv" in line
    assert (folder / "old.csv").read_bytes() == OLD
    assert sorted(path.name for path in folder.iterdir()) == ["bars.csv", "old.csv"]


@pytest.mark.parametrize("args, stdout, stderr", [
    (["--version"], f"wvad {wvad.__version__}\n", ""),
    (["bars.csv", "--sum", "2.5"], None,
     "wvad: note: --engine arrays takes whole lengths from 1 to 10000000, not SumLength 2.5, AvgLength 6; the "
     "module evaluates instead\n"),
])
def test_options_answer_in_the_commands_words(folder, args, stdout, stderr):
    done = run(*args, cwd=folder)
    assert done.returncode == 0, done.stderr
    assert done.stderr.decode("utf-8") == stderr
    if stdout is not None:
        assert done.stdout.decode("utf-8") == stdout


@pytest.mark.parametrize("args, line", [
    (["bars.csv", "--sum", "0"], "wvad: --sum: 0.0 is below 1; a length counts bars, at least one\n"),
    (["bars.csv", "--sum", "2.5", "--engine", "arrays", "--avg", "0.5"], "wvad: --avg: 0.5 is below 1; a length "
     "counts bars, at least one\n"),
    (["bars.csv", "--bogus"], "python -m wvad: unrecognized arguments: --bogus (--help lists the options)\n"),
    (["missing.csv"], None),
])
def test_a_users_error_is_one_line_and_exit_2(folder, args, line):
    text = refused(run(*args, cwd=folder))
    if line is not None:
        assert text == line


def _stopped_midway():
    yield b"half a CSV"
    raise KeyboardInterrupt


@pytest.mark.parametrize("pieces, written", [
    ([b"time,", b"", b"WVAD\n"], b"time,WVAD\n"),  # an empty piece is not the end
    ([], b""),
    (_stopped_midway(), None),  # what the pieces raise is raised, the target left as it was
])
def test_the_output_is_written_a_piece_at_a_time(tmp_path, pieces, written):
    target = tmp_path / "out.csv"
    target.write_bytes(OLD)
    outputs = wvad._wvad.OutputSet()
    try:
        output = outputs.add(str(target))
        outputs.prepare()
        if written is None:
            with pytest.raises(KeyboardInterrupt):
                outputs.write_pieces(output, pieces)
        else:
            outputs.write_pieces(output, pieces)
            outputs.commit()
    finally:
        outputs.close()
    assert target.read_bytes() == (OLD if written is None else written)
    assert [path.name for path in tmp_path.iterdir()] == ["out.csv"]
