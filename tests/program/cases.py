#!/usr/bin/env python3
"""The end-to-end cases of the built wvad program: one table, one runner.

Each row of CASES is one ctest test, wvad.<name>. CMake lists the rows that
apply to its build (--list) and registers a test per row; the test runs this
script with the row's name:

  cases.py --wvad PROGRAM --work DIR [--emulator ARG]... [--native PROGRAM]
           [--built NAME=PATH]... [--windows] [--page-library] [--page-kernel]
           [--node PATH --chromium PATH] CASE
  cases.py --list [the same options]

A row describes one of these, by the fields it sets:
  - one run of wvad (args): its exit status, standard error against a pattern,
    standard output against a file, and for a failed run nothing on standard
    output, nothing left in the case's folder and a kept file untouched;
  - several runs (runs) that must write the same bytes, each to standard
    output or to the file named for it in outputs;
  - a run that must give the same values as the plain twin of its bars (plain);
  - a run that must write what the native build's program writes (native);
  - a run on a pseudo-terminal (terminal);
  - a procedure written as code (procedure): the output cases of
    output_cases.py and the few that read best as a story.
prepare runs first and check afterwards, in the case's folder. An argument
may hold "{work}" (the case's folder, emptied first) or "{NAME}" for a file
given with --built NAME=PATH; "{wvad}" is the program.

The table is plain Python data rather than, say, TOML: arguments are real
lists, patterns are raw strings written once with no other quoting layer
around them, and the rows that need a preparation or a check name it directly
as a function, where a data file could only name it by a string to look up.

A row's when names what the build must be for it to apply (posix, windows,
unemulated, native_program, page, browser); rows that do not apply are not
listed, and are skipped (exit 77) if run anyway.
"""
from __future__ import annotations

import argparse
import difflib
import fcntl
import json
import math
import os
import pty
import re
import resource
import select
import shutil
import struct
import subprocess
import sys
import termios
import threading
import time
import xml.etree.ElementTree as ElementTree
from dataclasses import KW_ONLY, dataclass, field
from pathlib import Path
from typing import Callable, Mapping, Optional, Sequence, Union

sys.dont_write_bytecode = True  # nothing written into the source tree by the import below
import output_cases as outputs  # noqa: E402

HERE = Path(__file__).absolute().parent
ROOT = HERE.parent.parent
DATA = HERE / "data"
BAD = DATA / "bad"
SHAPES = DATA / "shapes"
GOLDEN = str(DATA / "golden-bars.csv")
GOLDEN_PLOTS = DATA / "golden-bars.wvad.csv"
SEMICOLON = str(DATA / "golden-bars-semicolon.csv")
SAMPLE = str(ROOT / "data" / "sample-daily.csv")
PLAIN = SHAPES / "plain.csv"
PAGE_TEST = ROOT / "page" / "test" / "page-test.mjs"
REPORT_TEST = ROOT / "page" / "test" / "report-test.mjs"
LENGTHS_TEST = ROOT / "page" / "test" / "lengths-test.mjs"
COARSER_TEST = ROOT / "page" / "test" / "coarser-test.mjs"
SKIPPED = 77  # ctest's SKIP_RETURN_CODE
SILENT = r"\A\Z"  # the pattern of an empty standard error

Arg = Union[str, bytes]


def bad(name: str) -> str:
    """A bar file that wvad refuses."""
    return str(BAD / name)


def shape(name: str) -> str:
    """A bar file in the shape some tool exports."""
    return str(SHAPES / name)


# --- conditions: what the build must be for a row to apply -----------------

ALWAYS: frozenset[str] = frozenset()
POSIX = frozenset({"posix"})  # the program is not a Windows program
WINDOWS = frozenset({"windows"})  # the program is a Windows program
UNEMULATED = frozenset({"unemulated"})  # the program runs without an emulator
WINE = frozenset({"windows", "wine"})  # the Windows program, run by wine
NATIVE_PROGRAM = frozenset({"native_program"})  # a cross build, with the native build's program at hand
PAGE = frozenset({"page"})  # the page's library is installed beside the program
BROWSER = frozenset({"browser"})  # node, Chromium and puppeteer-core, for the page's browser test
KERNEL = frozenset({"kernel"})  # the page embeds the kernel that evaluates other lengths


# --- the row ---------------------------------------------------------------

@dataclass(frozen=True)
class Case:
    """One end-to-end case, the ctest test wvad.<name>."""

    name: str
    _: KW_ONLY
    args: Sequence[Arg] = ()
    """The arguments of one run of wvad."""
    stdin: Optional[str] = None
    """A file (or folder) given as standard input; otherwise /dev/null."""
    exit: int = 0
    """The exit status the run must have."""
    stderr: Optional[str] = None
    """A pattern (re.search, DOTALL) that standard error must match."""
    stdout: Optional[Path] = None
    """A file that standard output must equal byte for byte."""
    keep: Optional[str] = None
    """A file made in the folder first with the text "keep", which must hold it afterwards."""
    runs: Sequence[Sequence[Arg]] = ()
    """Runs that must all write the same bytes as the first."""
    outputs: Sequence[str] = ()
    """For each of runs, the file (in the folder) holding its result, "-" for standard output (the default)."""
    plain: Optional[Path] = None
    """The plain twin of the bars: the run's value columns must equal wvad's on it."""
    native: bool = False
    """The run's exit, standard output and error must equal the native build's program's."""
    terminal: bool = False
    """Standard input, output and error on a pseudo-terminal; stderr matches all that it shows."""
    program: Optional[str] = None
    """The program run instead of wvad (a copy made by prepare)."""
    env: Mapping[str, str] = field(default_factory=dict)
    """Variables set for the runs."""
    prepare: Optional[Callable[["Run"], None]] = None
    """Run in the folder before anything else."""
    check: Optional[Callable[["Run"], None]] = None
    """Run after the run and its checks."""
    procedure: Optional[Callable[["Run"], None]] = None
    """The whole case as code, instead of the fields above."""
    when: frozenset[str] = ALWAYS
    """What the build must be for the case to apply: all of these (see the conditions above)."""
    labels: tuple[str, ...] = ()
    """ctest labels."""
    timeout: Optional[int] = None
    """ctest's timeout, in seconds, where its default is not right."""


class Failure(Exception):
    """A check that did not hold."""


def fail(message: str) -> None:
    """Fails the case with `message`."""
    raise Failure(message)


def text(stream: Optional[bytes]) -> str:
    """Bytes as text, undecodable bytes kept as they are (surrogate escapes)."""
    return (stream or b"").decode("utf-8", "surrogateescape")


def matches(pattern: str, stream: bytes) -> bool:
    """Whether `pattern` is found in the stream's text."""
    return re.search(pattern, text(stream), re.DOTALL) is not None


# --- the run of a case -----------------------------------------------------

@dataclass
class Run:
    """A case being run: the program, what runs it, the case's folder and the built files."""

    case: Case
    wvad: str
    emulator: list[str]
    work: Path
    built: dict[str, str]
    native: Optional[str] = None
    node: Optional[str] = None
    chromium: Optional[str] = None
    result: Optional[subprocess.CompletedProcess] = None
    """The last run of the program."""

    def expand(self, arg: Arg) -> Arg:
        """`arg` with "{work}" and "{NAME}" of the built files filled in."""
        if isinstance(arg, bytes):
            return arg.replace(b"{work}", os.fsencode(self.work))

        def value(found: re.Match) -> str:
            key = found.group(1)
            if key == "work":
                return str(self.work)
            if key not in self.built:
                fail(f"the case needs --built {key}=PATH")
            return self.built[key]
        return re.sub(r"\{(\w+)\}", value, arg)

    def command(self, args: Sequence[Arg], program: Optional[str] = None) -> list[Arg]:
        """The command line that runs the program (under the emulator) on `args`."""
        if program is not None:
            return [self.expand(program), *map(self.expand, args)]
        return [*self.emulator, self.wvad, *map(self.expand, args)]

    def wvad_run(self, args: Sequence[Arg], stdin: Optional[str] = None,
                 program: Optional[str] = None) -> subprocess.CompletedProcess:
        """Runs the program in the case's folder, its output captured."""
        source = os.open(stdin if stdin is not None else os.devnull, os.O_RDONLY)
        try:
            self.result = subprocess.run(self.command(args, program), cwd=self.work, stdin=source,
                                         capture_output=True, env=self.environment())
        finally:
            os.close(source)
        return self.result

    def succeed(self, args: Sequence[Arg]) -> subprocess.CompletedProcess:
        """Runs the program and fails the case unless it exits 0."""
        result = self.wvad_run(args)
        if result.returncode != 0:
            fail(f"wvad {shown(args)}: exit {result.returncode}\n{text(result.stderr)}")
        return result

    def environment(self) -> Optional[dict[str, str]]:
        """The environment of the runs: this one, with the case's variables."""
        return dict(os.environ, **self.case.env) if self.case.env else None


def shown(args: Sequence[Arg]) -> str:
    """Arguments as one line, for a message."""
    return " ".join(os.fsdecode(arg) for arg in args)


def listing(folder: Path) -> list[str]:
    """The names in a folder, hidden ones too."""
    return sorted(os.listdir(folder))


def compare_bytes(what: str, actual: bytes, expected: bytes, expected_name: str) -> None:
    """Fails unless `actual` is `expected`, showing where they part."""
    if actual == expected:
        return
    diff = difflib.unified_diff(text(expected).splitlines(), text(actual).splitlines(),
                                expected_name, what, lineterm="", n=1)
    fail(f"{what} differs from {expected_name}:\n" + "\n".join(list(diff)[:40]))


def run_once(run: Run) -> None:
    """One run: its exit, standard error and output; a failed run changes nothing."""
    case = run.case
    if case.keep:
        (run.work / case.keep).write_text("keep")
    before = listing(run.work)
    result = run.wvad_run(case.args, case.stdin, case.program)
    err = text(result.stderr)
    if result.returncode != case.exit:
        fail(f"exit {result.returncode}, expected {case.exit}\nstderr: {err}")
    if case.stderr is not None and not matches(case.stderr, result.stderr):
        fail(f"stderr does not match {case.stderr!r}:\n{err}")
    if case.stdout is not None:
        compare_bytes("standard output", result.stdout, case.stdout.read_bytes(), str(case.stdout))
    if case.exit != 0:
        if result.stdout:
            fail(f"a failed run wrote to standard output:\n{text(result.stdout)}")
        after = listing(run.work)
        if after != before:
            fail(f"a failed run left files: {after} (before: {before})")
    if case.keep:
        kept = (run.work / case.keep).read_text()
        if kept != "keep":
            fail(f"{case.keep} was changed to: {kept}")


def same_bytes(run: Run) -> None:
    """Every run writes the same bytes as the first."""
    case = run.case
    first: Optional[bytes] = None
    for index, args in enumerate(case.runs):
        result = run.succeed(args)
        named = case.outputs[index] if index < len(case.outputs) else "-"
        written = result.stdout if named == "-" else (run.work / named).read_bytes()
        if first is None:
            first = written
        elif written != first:
            fail(f"run {index} ({shown(args)}) differs from run 0 ({shown(case.runs[0])})")


def values_of(plots: bytes) -> bytes:
    """The value columns of a plot file: every line without its first field (quoted where it holds a comma).

    The shortest text that reads back to a double is one text per double, so
    equal text is equal bits; the time column echoes each file's own way of
    writing the time."""
    return re.sub(rb'(?m)^(?:"(?:[^"\n]|"")*"|[^,\n]*),', b"", plots)


def same_values(run: Run) -> None:
    """The run gives the values of the plain twin of its bars, to the bit."""
    case = run.case
    assert case.plain is not None
    plain = values_of(run.succeed([str(case.plain)]).stdout)
    shaped_run = run.succeed(case.args)
    shaped = values_of(shaped_run.stdout)
    if not plain:
        fail(f"no values from {case.plain}")
    if shaped != plain:
        fail(f"values differ from {case.plain.name}'s:\n{text(shaped)}\n--- plain:\n{text(plain)}")
    if case.stderr is not None and not matches(case.stderr, shaped_run.stderr):
        fail(f"stderr does not match {case.stderr!r}:\n{text(shaped_run.stderr)}")


def same_as_native(run: Run) -> None:
    """The cross-built program and the native build's write the same bytes."""
    case = run.case
    assert run.native is not None
    cross = run.wvad_run(case.args)
    native = run.wvad_run(case.args, program=run.native)
    if cross.returncode != native.returncode:
        fail(f"exit {cross.returncode}, the native build's {native.returncode}\nstderr: {text(cross.stderr)}")
    for stream in ("stdout", "stderr"):
        mine, theirs = getattr(cross, stream), getattr(native, stream)
        if mine != theirs:
            (run.work / f"cross.{stream}").write_bytes(mine)
            (run.work / f"native.{stream}").write_bytes(theirs)
            fail(f"{stream} differs from the native build's: see {run.work}/cross.{stream} "
                 f"and {run.work}/native.{stream}")
    print(f"identical: {len(cross.stdout)} bytes of output, stderr: {text(cross.stderr)}")


def shown_on_terminal(controller: int, answer: Optional[tuple[bytes, bytes]] = None) -> bytes:
    """Everything the program shows on the terminal whose controlling side is
    `controller`, until it closes (then closed here too). `answer`: when the
    first bytes have been shown, type the second."""
    shown_bytes = b""
    while True:
        # Typed again each second: a console may drop what came before it read.
        if not select.select([controller], [], [], 1)[0]:
            if answer and answer[0] in shown_bytes:
                os.write(controller, answer[1])
            continue
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # EIO: the terminal closes with the program
            break
        if not chunk:
            break
        shown_bytes += chunk
    os.close(controller)
    return shown_bytes


def on_a_terminal(run: Run) -> None:
    """One run with a terminal for standard input, output and error."""
    case = run.case
    controller, terminal = pty.openpty()
    process = subprocess.Popen(run.command(case.args), cwd=run.work, stdin=terminal, stdout=terminal,
                               stderr=terminal, env=run.environment())
    os.close(terminal)
    shown_text = shown_on_terminal(controller)
    code = process.wait(60)
    if code != case.exit:
        fail(f"exit {code}, expected {case.exit}\nthe terminal showed: {text(shown_text)[:2000]}")
    if case.stderr is not None and not matches(case.stderr, shown_text):
        fail(f"the terminal does not show {case.stderr!r}:\n{text(shown_text)[:2000]}")


def in_a_wine_console(run: Run, command: Sequence[str], answer: Optional[tuple[bytes, bytes]] = None) -> bytes:
    """What the terminal shows while wine runs `command` (a Windows program and
    its arguments) with a terminal for standard input, output and error, as
    `script` gives them: wine's console then draws its text there, in the
    terminal's UTF-8, after decoding whatever the program wrote in the
    console's code page. `answer`: when the first bytes have been shown, type
    the second."""
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))  # lines not wrapped
    process = subprocess.Popen([*run.emulator, *command], cwd=run.work, stdin=terminal, stdout=terminal,
                               stderr=terminal, env=run.environment())
    os.close(terminal)
    shown_bytes = shown_on_terminal(controller, answer)
    code = process.wait(60)
    if code != 0:
        fail(f"{shown(command)}: exit {code}\nthe terminal showed: {text(shown_bytes)[:3000]}")
    return shown_bytes


def windows_path(path: Path) -> str:
    """The name wine gives a path of this system (drive Z: is its root)."""
    return "Z:" + str(path).replace("/", "\\")


def console_text_in_code_page_437(run: Run) -> None:
    """In a console of code page 437, which has no Chinese letters, the
    plots' header 零线, a Chinese file name in a message and the column names
    of --help are legible: written as text to the console, not as UTF-8 bytes
    for it to decode as 437."""
    shutil.copyfile(SAMPLE, run.work / "日线.csv")
    wvad = windows_path(Path(run.wvad).absolute())
    shown_bytes = in_a_wine_console(run, ["cmd", "/c", f"chcp 437 & {wvad} --verbose 日线.csv & {wvad} --help"])
    for expected in ("Active code page: 437", "time,WVAD,WVAD Avg,零线", "日线.csv: UTF-8", "日期, 时间"):
        if expected.encode() not in shown_bytes:
            fail(f"the terminal does not show {expected!r}:\n{text(shown_bytes)[:3000]}")


def paths_beyond_260_characters(run: Run) -> None:
    """An input, --out, --chart and new --out-dir folders whose paths pass 260
    characters (Windows takes them in the \\?\ form that wvad gives them;
    wine takes either, so this shows that the long forms reach the files)."""
    deep = run.work.joinpath(*(f"folder {i:02} of bars" for i in range(20)))
    deep.mkdir(parents=True)
    shutil.copyfile(GOLDEN, deep / "bars.csv")
    if len(str(deep / "bars.csv")) <= 300:
        fail(f"the path is only {len(str(deep / 'bars.csv'))} characters")
    run.succeed([str(deep / "bars.csv"), "--out", str(deep / "plots.csv"), "--chart", str(deep / "chart.svg")])
    run.succeed(["--out-dir", str(deep / "new" / "out"), str(deep / "bars.csv")])
    for made in (deep / "plots.csv", deep / "new" / "out" / "bars.wvad.csv"):
        if made.read_bytes() != GOLDEN_PLOTS.read_bytes():
            fail(f"{made} differs from {GOLDEN_PLOTS}")
    ElementTree.parse(deep / "chart.svg")
    left = sorted(p.name for p in run.work.rglob(".*"))
    if left:
        fail(f"temporary files left: {left}")


def standard_output_into_an_input_under_cmd(run: Run) -> None:
    """`wvad in.csv >> in.csv` from cmd is refused and in.csv kept. (Wine
    tells nothing of a handle it inherits from this side, so cmd redirects.)"""
    shutil.copyfile(GOLDEN, run.work / "in.csv")
    wvad = windows_path(Path(run.wvad).absolute())
    result = subprocess.run([*run.emulator, "cmd", "/c", f"{wvad} in.csv >> in.csv"], cwd=run.work,
                            stdin=subprocess.DEVNULL, capture_output=True, env=run.environment(), timeout=60)
    if result.returncode != 2 or not matches(r"standard output: is also an input \(in\.csv\)", result.stderr):
        fail(f"exit {result.returncode}, stderr: {text(result.stderr)}")
    compare_bytes("in.csv", (run.work / "in.csv").read_bytes(), Path(GOLDEN).read_bytes(), GOLDEN)


def commit_faults(run: Run, faults: str) -> dict[str, str]:
    """The runs' environment with faults put into the commit (see
    program/output/commit_faults.h)."""
    return dict(run.environment() or os.environ, WVAD_TEST_COMMIT_FAULTS=faults)


def the_commit_takes_back_only_its_own_files(run: Run) -> None:
    """Run A is held in its commit with two of four new outputs in place.
    Run B, writing A's first target, waits for A's lock and says so; a third
    writer replaces A's second output and puts a file at A's last target,
    so A fails. A takes back only what is still its own, naming the file it
    leaves, and B then writes its file whole."""
    inputs = [f"t{n}.csv" for n in range(1, 5)]
    for name in inputs:
        shutil.copyfile(GOLDEN, run.work / name)
    out = run.work / "out"
    out.mkdir()
    release = run.work / "release"
    a = subprocess.Popen(run.command(["--jobs", "1", "--out-dir", "out", *inputs]), cwd=run.work,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=commit_faults(run, f"rename:3:wait={windows_path(release)}"))
    deadline = time.monotonic() + 60
    while not ((out / "t1.wvad.csv").exists() and (out / "t2.wvad.csv").exists()):
        if a.poll() is not None or time.monotonic() > deadline:
            fail(f"run A did not stop in its commit: {text(a.communicate()[1])}")
        time.sleep(0.05)
    with open(run.work / "b.err", "w+b") as b_err:
        b = subprocess.Popen(run.command(["--digits", "3", "t1.csv", "--out", "out/t1.wvad.csv"]), cwd=run.work,
                             stdout=subprocess.PIPE, stderr=b_err, env=run.environment())
        while b"waiting for another run to finish writing into out" not in (run.work / "b.err").read_bytes():
            if b.poll() is not None or time.monotonic() > deadline:
                fail(f"run B did not wait for A's commit: {text((run.work / 'b.err').read_bytes())}")
            time.sleep(0.05)
        (out / "other").write_text("a third writer's")
        os.replace(out / "other", out / "t2.wvad.csv")
        (out / "t4.wvad.csv").write_text("a third writer's")
        release.write_text("")
        _, a_err = a.communicate(timeout=60)
        b.communicate(timeout=60)
    if a.returncode != 2 or b"t2.wvad.csv: left as it is" not in a_err:
        fail(f"run A: exit {a.returncode}: {text(a_err)}")
    if b.returncode != 0:
        fail(f"run B: exit {b.returncode}")
    left = {p.name: p.read_bytes() for p in out.iterdir()}
    if left.get("t2.wvad.csv") != b"a third writer's" or left.get("t4.wvad.csv") != b"a third writer's":
        fail("run A's rollback touched the third writer's files")
    if "t3.wvad.csv" in left or not left.get("t1.wvad.csv", b"").startswith(b"time,"):
        fail(f"out holds {sorted(left)}")



def ctrl_c_in_the_commit_takes_it_back(run: Run) -> None:
    """Ctrl+C in a console while the outputs are put in place: every one is
    put back as it was, one line says so, exit 130."""
    for name in ("g.csv", "h.csv"):
        shutil.copyfile(GOLDEN, run.work / name)
    run.succeed(["--digits", "3", "--chart", "--out-dir", "out", "g.csv", "h.csv"])
    before = {p.name: p.read_bytes() for p in (run.work / "out").iterdir()}
    wvad = windows_path(Path(run.wvad).absolute())
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 250, 0, 0))
    process = subprocess.Popen([*run.emulator, wvad, "--chart", "--out-dir", "out", "g.csv", "h.csv"],
                               cwd=run.work, stdin=terminal, stdout=terminal, stderr=terminal,
                               env=commit_faults(run, "rename:2:signal=2"))
    os.close(terminal)
    shown_bytes = shown_on_terminal(controller)
    code = process.wait(60)
    if code != 130 or b"every one was put back as it was" not in shown_bytes:
        fail(f"exit {code}; the terminal showed: {text(shown_bytes)[:2000]}")
    after = {p.name: p.read_bytes() for p in (run.work / "out").iterdir()}
    if after != before:
        fail(f"the outputs are not as they were: {sorted(after)}")


def which_set(folder: Path, sets: Mapping[str, dict[str, bytes]], what: str) -> str:
    """Which of `sets` the folder holds exactly, hidden files included."""
    now = outputs.contents(folder)
    for name, files in sets.items():
        if now == files:
            return name
    fail(f"{what}: {folder.name} holds neither set: {sorted(now)}")
    return ""


def a_kill_in_the_commit_on_windows_is_finished_by_the_next_run(run: Run) -> None:
    """A run killed (TerminateProcess) at each step of its commit leaves a
    journal that the next run into the folder, or --recover, finishes: the
    old set or the new, nothing else; --recover writes nothing of its own."""
    inputs = ["a.csv", "b.csv", "c.csv"]
    for name in inputs:
        shutil.copyfile(GOLDEN, run.work / name)
    out = run.work / "out"
    run.succeed(["--chart", "--out-dir", "new", *inputs])
    new_set = outputs.contents(run.work / "new")
    for fault, expected in outputs.KILLS.items():
        for finisher in (["--recover", "out"], ["--digits", "4", "--chart", "--out-dir", "out", *inputs]):
            shutil.rmtree(out, ignore_errors=True)
            run.succeed(["--digits", "4", "--chart", "--out-dir", "out", *inputs])
            old_set = outputs.contents(out)
            killed = subprocess.run(run.command(["--chart", "--out-dir", "out", *inputs]), cwd=run.work,
                                    capture_output=True, env=commit_faults(run, fault))
            if killed.returncode != 137 or not any(name.endswith(".journal") for name in listing(out)):
                fail(f"{fault}: exit {killed.returncode}, out holds {listing(out)}: {text(killed.stderr)}")
            finished = run.succeed(finisher)
            if "finished in out the commit of a run" not in text(finished.stderr):
                fail(f"{fault}: {shown(finisher)} said: {text(finished.stderr)}")
            if finisher[0] == "--recover":
                got = which_set(out, {"old": old_set, "new": new_set}, fault)
                if got != expected:
                    fail(f"{fault}: the {got} set, expected the {expected}")
            else:
                which_set(out, {"the next run's": old_set}, fault)


def a_kill_across_folders_on_windows_is_finished_as_one_set(run: Run) -> None:
    """A -r run into three folders killed in its commit: a run into one of
    them finishes the commit in all three (their journals name each other
    by path, one not in ASCII), the old set or the new; then --recover -r
    finds nothing."""
    folders = ("a", "日线", "c")
    for folder in folders:
        (run.work / "in" / folder).mkdir(parents=True)
        shutil.copyfile(GOLDEN, run.work / "in" / folder / "x.csv")
    shutil.copyfile(GOLDEN, run.work / "other.csv")
    out = run.work / "out"
    run.succeed(["-r", "--out-dir", "new", "in"])
    new_sets = {folder: outputs.contents(run.work / "new" / folder) for folder in folders}
    for fault, expected in (("rename:2:kill", "old"), ("finish:1:kill", "new")):
        shutil.rmtree(out, ignore_errors=True)
        run.succeed(["-r", "--digits", "3", "--out-dir", "out", "in"])
        old_sets = {folder: outputs.contents(out / folder) for folder in folders}
        killed = subprocess.run(run.command(["-r", "--out-dir", "out", "in"]), cwd=run.work, capture_output=True,
                                env=commit_faults(run, fault))
        if killed.returncode != 137:
            fail(f"{fault}: exit {killed.returncode}: {text(killed.stderr)}")
        finished = run.succeed(["other.csv", "--out", "out/a/other.csv"])
        if "and 2 other folders of the same commit" not in text(finished.stderr):
            fail(f"{fault}: the run into out/a said: {text(finished.stderr)}")
        (out / "a" / "other.csv").unlink()
        got = {which_set(out / folder, {"old": old_sets[folder], "new": new_sets[folder]}, fault) for folder in folders}
        if got != {expected}:
            fail(f"{fault}: the folders hold {got}, expected the {expected} set")
        if "nothing left there" not in text(run.succeed(["--recover", "out", "-r"]).stderr):
            fail(f"{fault}: --recover -r found something left: {text(run.result.stderr)}")


def short_help_in_a_console_of_its_own(run: Run) -> None:
    """Started with no arguments in a console that no shell shares (as from
    Explorer), a short help that waits for Enter; from a shell, as ever."""
    wvad = windows_path(Path(run.wvad).absolute())
    alone = in_a_wine_console(run, [wvad], answer=(b"Press Enter", b"\r"))
    if b"It is a console program" not in alone or b"WVAD Avg" in alone:
        fail(f"alone in its console, not the short help:\n{text(alone)[:3000]}")
    shared = in_a_wine_console(run, ["cmd", "/c", wvad])
    if b"It is a console program" in shared or b"evaluating the bundled sample" not in shared:
        fail(f"started from cmd, not the sample:\n{text(shared)[:3000]}")


def perform(run: Run) -> None:
    """Runs the case as its fields say."""
    case = run.case
    if case.prepare:
        case.prepare(run)
    if case.procedure:
        case.procedure(run)
    elif case.runs:
        same_bytes(run)
    elif case.plain:
        same_values(run)
    elif case.native:
        same_as_native(run)
    elif case.terminal:
        on_a_terminal(run)
    else:
        run_once(run)
    if case.check:
        case.check(run)


# --- preparations ----------------------------------------------------------

def copy_built(folder: str, *names: str) -> Callable[[Run], None]:
    """Copies built files (by their --built names) into `folder` of the case's folder."""
    def prepare(run: Run) -> None:
        target = run.work / folder
        target.mkdir(parents=True)
        for name in names:
            shutil.copy2(run.expand("{" + name + "}"), target)
    return prepare


def huge_line(run: Run) -> None:
    """huge.csv, whose second line is far too long."""
    (run.work / "huge.csv").write_text(
        "Date,Open,High,Low,Close,Volume\n2024-01-02," + "1234567890" * 8000 + ",2,1,1.5,100\n")


def refused_within_first_chunk(first: bytes, pattern: str) -> Callable[[Run], None]:
    """Standard input a pipe that gives 64 KiB beginning with `first` and then
    stays open: the run must end, refused as `pattern` says, without waiting
    for more."""
    def procedure(run: Run) -> None:
        chunk = first + b"\0" * (64 * 1024 - len(first))
        with subprocess.Popen(run.command(["--out", "{work}/out.csv"]), cwd=run.work, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
            assert process.stdin is not None and process.stderr is not None
            try:
                process.stdin.write(chunk)
                process.stdin.flush()
            except BrokenPipeError:
                pass
            try:
                process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                fail("wvad waits for more than the first 64 KiB")
            err = process.stderr.read()
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass
        if process.returncode != 2 or not matches(pattern, err):
            fail(f"exit {process.returncode}, stderr: {text(err)}")
    return procedure


def piped_as_a_file(exit: int, endless: bool = False, memory: Optional[int] = None,
                    args: Sequence[str] = ()) -> Callable[[Run], None]:
    """The bytes of bars.csv (made by the case's prepare), written to a pipe
    (again and again if `endless`, until the reader stops) and read as the
    file: the run on the file exits with `exit`, and the run on the pipe
    exits as it does, writes the same output and says the same, the input's
    name apart; both with `args`. `memory`: the pipe's run may map no more; a sanitizer maps
    its shadow beyond any such limit, so under one (ASAN_OPTIONS set) there is
    none and an endless pipe ends after 256 MiB."""
    def procedure(run: Run) -> None:
        limited = memory is not None and "ASAN_OPTIONS" not in os.environ
        data = (run.work / "bars.csv").read_bytes()
        on_file = run.wvad_run([*args, "bars.csv"])
        if on_file.returncode != exit:
            fail(f"bars.csv: exit {on_file.returncode}, expected {exit}\n{text(on_file.stderr)}")

        def limit() -> None:
            if limited:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        with subprocess.Popen(run.command(args), cwd=run.work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, preexec_fn=limit) as process:
            assert process.stdin is not None and process.stdout is not None and process.stderr is not None
            shown: dict[str, bytes] = {}
            readers = [threading.Thread(target=lambda name=name, stream=stream: shown.update({name: stream.read()}))
                       for name, stream in (("stdout", process.stdout), ("stderr", process.stderr))]
            for reader in readers:
                reader.start()
            written = 0
            try:
                while True:
                    process.stdin.write(data)
                    written += len(data)
                    if not endless or written > (8 << 30 if limited else 256 << 20):
                        break
                process.stdin.close()
            except BrokenPipeError:
                pass
            try:
                code = process.wait(timeout=120)
            except subprocess.TimeoutExpired:
                process.kill()
                fail("the run on the pipe did not end")
            for reader in readers:
                reader.join()
        piped_err = text(shown["stderr"])
        file_err = text(on_file.stderr).replace("bars.csv", "<stdin>")
        if code != on_file.returncode or piped_err != file_err:
            fail(f"on the pipe: exit {code}, {piped_err!r}\nas a file: exit {on_file.returncode}, {file_err!r}")
        if shown["stdout"] != on_file.stdout:
            fail("the pipe's output differs from the file's")
    return procedure


def bars_file(name: Arg, make: Callable[[], str]) -> Callable[[Run], None]:
    """Writes the bars that `make` gives to `name` in the case's folder."""
    def prepare(run: Run) -> None:
        with open(os.path.join(os.fsencode(run.work), os.fsencode(name)), "w", encoding="ascii",
                  newline="") as file:
            file.write(make())
    return prepare


def made_bars(count: int, name: str) -> Callable[[Run], None]:
    """`count` one-minute bars of the project's seeded series, written by wvad_make_bars."""
    def prepare(run: Run) -> None:
        made = run.expand("{make_bars}")
        if subprocess.run([*run.emulator, made, str(count), str(run.work / name)]).returncode != 0:
            fail("wvad_make_bars failed")
    return prepare


def price_rows(*prices: str, times: Optional[Sequence[str]] = None) -> Callable[[], str]:
    """CSV bars whose open, high, low and close are each price given."""
    def make() -> str:
        stamps = times or [f"2024-01-{day:02d}" for day in range(2, 2 + len(prices))]
        return "Date,Open,High,Low,Close,Volume\n" + "".join(
            f"{t},{p},{p},{p},{p},10\n" for t, p in zip(stamps, prices))
    return make


# --- checks of what a run wrote ----------------------------------------------

SVG = "{http://www.w3.org/2000/svg}"


def svg_complete(name: str) -> Callable[[Run], None]:
    """The chart `name` is a whole SVG document naming each plot in its legend."""
    def check(run: Run) -> None:
        svg = (run.work / name).read_text(encoding="utf-8")
        for needed in (r"^<svg ", r"</svg>\n\Z", r">WVAD</text>", r">WVAD Avg</text>", r">零线 \(zero line\)</text>",
                       r"Price \(up / down\)", r'class="up"', r'class="down"',
                       r">2024-01</text>|>2024-01-[0-9][0-9]</text>"):
            if not re.search(needed, svg):
                fail(f"{name} lacks {needed}")
    return check


def svg_axes(needs: str = "", why: str = "") -> Callable[[Run], None]:
    """The chart.svg of a run over bars that strain it: under a megabyte,
    well-formed XML with only finite coordinates, time labels that are
    times, each value axis labelled with numbers that read back and sit where
    their value belongs; and `needs` in its text (else `why`)."""
    def check(run: Run) -> None:
        chart = run.work / "chart.svg"
        size = chart.stat().st_size
        if size >= 1_000_000:
            fail(f"chart of {size} bytes")
        data = chart.read_bytes()
        try:
            root = ElementTree.fromstring(data)
        except ElementTree.ParseError as error:
            fail(f"not well-formed XML: {error}")
        finite_numbers(root)
        check_time_labels(root)
        if needs and needs not in data.decode("utf-8"):
            fail(why)
        check_value_axes(root)
    return check


def finite_numbers(root: ElementTree.Element) -> None:
    """No attribute but class and style holds nan or inf."""
    for element in root.iter():
        for name, value in element.attrib.items():
            if re.search(r"nan|inf", value, re.IGNORECASE) and name not in ("class", "style"):
                fail(f"<{element.tag}> {name}=\"{value}\" is not finite")


def check_value_axes(root: ElementTree.Element) -> None:
    """Each pane's labels: numbers that read back, in order, at heights linear in their value."""
    frames = [(float(r.get("y", 0)), float(r.get("y", 0)) + float(r.get("height", 0)))
              for r in root.iter(SVG + "rect") if r.get("class") == "frame"]
    if len(frames) != 3:
        fail(f"{len(frames)} panes, expected price, volume and WVAD")
    labels = [(float(t.get("y", 0)) - 4, t.text or "") for t in root.iter(SVG + "text")
              if t.get("class") == "tick" and t.get("text-anchor") == "end"]
    for top, bottom in frames:
        ticks = [(y, float(label.replace(",", ""))) for y, label in labels if top - 0.5 <= y <= bottom + 0.5]
        if len(ticks) < 2:
            fail(f"pane {top}-{bottom}: {len(ticks)} value labels")
        values = [v for _, v in ticks]
        if not all(math.isfinite(v) for v in values) or len(set(values)) != len(values):
            fail(f"pane {top}-{bottom}: labels {values}")
        (y0, v0), (y1, v1) = ticks[0], ticks[-1]
        for y, v in ticks:
            expected = y0 + (v - v0) / (v1 - v0) * (y1 - y0)
            if abs(expected - y) > 0.25:
                fail(f"pane {top}-{bottom}: label {v} at {y}, its value belongs at {expected:.2f}")


def check_time_labels(root: ElementTree.Element) -> None:
    """Every hh:mm in a label is a time of day."""
    for label in root.iter(SVG + "text"):
        for hour, minute in re.findall(r"\b(\d\d):(\d\d)\b", label.text or ""):
            if int(hour) > 23 or int(minute) > 59:
                fail(f"time label {label.text!r}")


def page_notices(name: str) -> Callable[[Run], None]:
    """page/THIRD-PARTY-NOTICES carries the licence of the library version
    that the lock file pins, word for word, and the page `name` carries them."""
    def check(run: Run) -> None:
        web = ROOT / "page"
        notices = (web / "THIRD-PARTY-NOTICES").read_bytes()
        licence = (web / "node_modules" / "lightweight-charts" / "LICENSE").read_bytes()
        lock = json.loads((web / "package-lock.json").read_text(encoding="utf-8"))
        version = lock["packages"]["node_modules/lightweight-charts"]["version"]
        if licence not in notices:
            fail(f"page/THIRD-PARTY-NOTICES lacks the LICENSE of lightweight-charts {version}")
        if f"lightweight-charts {version} ".encode() not in notices:
            fail(f"page/THIRD-PARTY-NOTICES does not name lightweight-charts {version}, the version pinned")
        page = (run.work / name).read_bytes()
        for needed in (f"TradingView Lightweight Charts™ v{version}", "Apache License",
                       "https://www.tradingview.com/", "fancy-canvas", "tslib"):
            if needed.encode() not in page:
                fail(f"the page lacks \"{needed}\"")
    return check


def in_browser(bars: str, screenshot: bool = True, decimals: Optional[int] = None) -> Callable[[Run], None]:
    """page.html, opened from its file URL in headless Chromium by
    page/test/page-test.mjs, shows the bars of `bars` and the plots of plots.csv
    (the prices at `decimals`, where given)."""
    def check(run: Run) -> None:
        assert run.node is not None and run.chromium is not None
        command = [run.node, str(PAGE_TEST), "--chromium", run.chromium, "--page", str(run.work / "page.html"),
                   "--bars", str(run.expand(bars)), "--plots", str(run.work / "plots.csv")]
        if decimals is not None:
            command += ["--decimals", str(decimals)]
        if screenshot:
            command += ["--screenshot", str(run.work / "page.png")]
        sys.stdout.flush()
        done = subprocess.run(command, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            fail(f"page-test.mjs exited {done.returncode}")
    return check


def _pairs_in_browser(script: Path, bars: str, pairs: Sequence[tuple[int, int]]) -> Callable[[Run], None]:
    """page.html of `bars` and the program's CSV of each of `pairs` of lengths,
    handed to `script` in headless Chromium."""
    def check(run: Run) -> None:
        assert run.node is not None and run.chromium is not None
        command = [run.node, str(script), "--chromium", run.chromium, "--page", str(run.work / "page.html"),
                   "--own", str(run.work / "plots.csv")]
        for total, average in pairs:
            out = run.work / f"plots-{total}-{average}.csv"
            run.succeed([bars, "--sum", str(total), "--avg", str(average), "--out", str(out)])
            command += ["--pair", f"{total},{average}={out}"]
        sys.stdout.flush()
        done = subprocess.run(command, stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            fail(f"{script.name} exited {done.returncode}")
    return check


def lengths_in_browser(bars: str, pairs: Sequence[tuple[int, int]]) -> Callable[[Run], None]:
    """page.html of `bars`, opened in headless Chromium by page/test/lengths-test.mjs,
    draws each of `pairs` of lengths bit for bit as `wvad --sum N --avg M` writes them."""
    return _pairs_in_browser(LENGTHS_TEST, bars, pairs)


def coarser_in_browser(bars: str, pairs: Sequence[tuple[int, int]]) -> Callable[[Run], None]:
    """page.html of `bars`, opened in headless Chromium by page/test/coarser-test.mjs:
    after each of `pairs` of lengths, its coarser intervals draw the values that
    `wvad --sum N --avg M` writes on the last bar of each of their periods."""
    return _pairs_in_browser(COARSER_TEST, bars, pairs)


def report_in_browser(files: int) -> Callable[[Run], None]:
    """out/index.html, opened from its file URL in headless Chromium by
    page/test/report-test.mjs: a row of each of `files` files, sorted, filtered,
    linked to its page, nothing fetched, no serious finding of axe-core."""
    def check(run: Run) -> None:
        assert run.node is not None and run.chromium is not None
        sys.stdout.flush()
        done = subprocess.run([run.node, str(REPORT_TEST), "--chromium", run.chromium,
                               "--report", str(run.work / "out" / "index.html"), "--files", str(files)],
                              stdin=subprocess.DEVNULL)
        if done.returncode != 0:
            fail(f"report-test.mjs exited {done.returncode}")
    return check


def report_written(expected: Sequence[str], links: Sequence[str],
                   back: Optional[dict[str, str]] = None) -> Callable[[Run], None]:
    """out/ holds `expected` and nothing else, and out/index.html links to
    `links`, in that order, and to nothing beyond the folder; each page of
    `back` links to the report by the address it maps to, and to nothing else
    in the folder."""
    def check(run: Run) -> None:
        for page, address in (back or {}).items():
            text = (run.work / "out" / page).read_text(encoding="utf-8")
            found = re.findall(r'<a href="([^"#:]*)"', text)
            if found != [address]:
                fail(f"{page} links to {found}, not back to the report as {address}")
        made = sorted(str(p.relative_to(run.work / "out")) for p in (run.work / "out").rglob("*") if p.is_file())
        if made != sorted(expected):
            fail(f"out/ holds {made}, not {sorted(expected)}")
        report = (run.work / "out" / "index.html").read_text(encoding="utf-8")
        hrefs = re.findall(r'<a href="([^"]*)"', report)
        if hrefs != list(links):
            fail(f"the report links to {hrefs}, not {list(links)}")
        if re.search(r'(?:src|href)="(?:https?:)?//', report):
            fail("the report refers to something on the network")
    return check


def folder_of_many(count: int) -> Callable[[Run], None]:
    """in/ with `count` copies of the golden bars and the sample, each of its own name."""
    def prepare(run: Run) -> None:
        (run.work / "in").mkdir()
        for i in range(count):
            shutil.copy(SAMPLE if i % 2 else GOLDEN, run.work / "in" / f"s{i:03d}.csv")
    return prepare


def folder_of_files(files: Mapping[str, Union[str, Path]]) -> Callable[[Run], None]:
    """in/ with a copy of each file given, by its path below in/."""
    def prepare(run: Run) -> None:
        for name, source in files.items():
            (run.work / "in" / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(source, run.work / "in" / name)
    return prepare


def folder_of_three(run: Run) -> None:
    """in/ with two bar files and one in a subfolder whose name needs escaping in a URL."""
    (run.work / "in" / "sub dir").mkdir(parents=True)
    shutil.copy(GOLDEN, run.work / "in" / "a.csv")
    shutil.copy(SAMPLE, run.work / "in" / "b.csv")
    shutil.copy(GOLDEN, run.work / "in" / "sub dir" / "c#1.csv")


def golden_copies(*names: str) -> Callable[[Run], None]:
    """The golden bars under each of `names` in the case's folder, folders made."""
    def prepare(run: Run) -> None:
        for name in names:
            (run.work / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(GOLDEN, run.work / name)
    return prepare


def golden_and_its_links(run: Run) -> None:
    """in.csv, the golden bars, and two more names of it: hard.csv, a hard
    link, and sym.csv, a symbolic link."""
    shutil.copyfile(GOLDEN, run.work / "in.csv")
    os.link(run.work / "in.csv", run.work / "hard.csv")
    os.symlink("in.csv", run.work / "sym.csv")


PAGE_START = b"<!DOCTYPE html>"
SVG_START = b"<svg "


def outputs_hold(files: Mapping[str, Union[bytes, Path]]) -> Callable[[Run], None]:
    """Each file of the case's folder ("-": standard output) holds what
    `files` maps it to: the bytes of a Path, or text beginning with bytes."""
    def check(run: Run) -> None:
        for name, expected in files.items():
            path = run.work / name
            if name != "-" and not path.is_file():
                fail(f"{name} was not written")
            held = (run.result.stdout if run.result else b"") if name == "-" else path.read_bytes()
            if isinstance(expected, Path):
                compare_bytes(name, held, expected.read_bytes(), str(expected))
            elif not held.startswith(expected):
                fail(f"{name} does not begin with {expected!r}: {held[:80]!r}")
    return check


# Names that would set a terminal's title and clear its screen, and one that
# reads backwards from its override on ("x" then "exe.jpg"); and how every
# message and output shows them.
TERMINAL_NAME = "bad\x1b]0;PWNED\x07\x1b[2J.csv"
TERMINAL_NAME_SHOWN = "bad\\x1b]0;PWNED\\x07\\x1b[2J.csv"
BACKWARDS_NAME = "x\u202egpj.exe.csv"
BACKWARDS_NAME_SHOWN = "x\\xe2\\x80\\xaegpj.exe.csv"
RAW = (b"\x1b", b"\x07", "\u202e".encode())


def nothing_raw(data: bytes, what: str) -> None:
    """Fails if `data` holds an escape, a bell or a right-to-left override."""
    for raw in RAW:
        if raw in data:
            fail(f"{what} holds {raw!r} as it is: {text(data)[:500]!r}")


def names_escaped_in_outputs(run: Run) -> None:
    """out/ of --html --chart --out-dir over in/ holding both names: each
    chart's title, each page's title and heading, and the report's rows show
    the names escaped; the report's links reach the real files."""
    out = run.work / "out"
    for name, shown_name in ((TERMINAL_NAME, TERMINAL_NAME_SHOWN), (BACKWARDS_NAME, BACKWARDS_NAME_SHOWN)):
        stem = name.removesuffix(".csv")
        chart = (out / f"{stem}.svg").read_text(encoding="utf-8")
        if f">WVAD  in/{shown_name}  (" not in chart:
            fail(f"the chart's title does not show in/{shown_name}:\n{chart[:600]}")
        page = (out / f"{stem}.html").read_text(encoding="utf-8")
        if f"<title>{shown_name} " not in page or f'<span class="path">in/{shown_name}</span>' not in page:
            fail(f"the page's title or heading does not show {shown_name}")
        for written in (out / f"{stem}.svg", out / f"{stem}.html", out / f"{stem}.wvad.csv"):
            nothing_raw(written.read_bytes(), written.name)
    report = (out / "index.html").read_bytes()
    nothing_raw(report, "index.html")
    rows = re.findall(r'<a href="([^"]*)">([^<]*)</a>', report.decode("utf-8"))
    expected = [("bad%1B%5D0%3BPWNED%07%1B%5B2J.html", TERMINAL_NAME_SHOWN),
                ("x%E2%80%AEgpj.exe.html", BACKWARDS_NAME_SHOWN)]
    if rows != expected:
        fail(f"the report's rows are {rows}, not {expected}")
    nothing_raw(run.result.stderr if run.result else b"", "standard error")


# --- cases written as code -------------------------------------------------

def unicode_names(run: Run) -> None:
    """Input, --out and --chart named in scripts beyond any one code page, and
    --out-dir outputs named after such inputs: each read or written under its
    own name, the chart well-formed XML with the name in its title, and no
    temporary file left behind."""
    inputs = ["日线.csv", "Дневные.csv", "données.csv"]
    for name in inputs:
        shutil.copyfile(GOLDEN, run.work / name)
    plots = GOLDEN_PLOTS.read_bytes()

    def expect_plots(name: str) -> None:
        path = run.work / name
        if not path.is_file() or path.read_bytes() != plots:
            fail(f"{name} is missing or differs from {GOLDEN_PLOTS}")

    run.succeed(["日线.csv", "--out", "结果.csv", "--chart", "图表.svg"])
    expect_plots("结果.csv")
    try:
        ElementTree.parse(run.work / "图表.svg")
    except ElementTree.ParseError as why:
        fail(f"图表.svg is not well-formed XML: {why}")
    if "日线.csv" not in (run.work / "图表.svg").read_text(encoding="utf-8"):
        fail("the chart's title lacks the input's name 日线.csv")

    run.succeed(["--out-dir", "出力 résultats", *inputs])
    for name in inputs:
        expect_plots("出力 résultats/" + name.removesuffix(".csv") + ".wvad.csv")
    temporary = sorted(str(p.relative_to(run.work)) for p in run.work.rglob(".*"))
    if temporary:
        fail(f"temporary files left: {temporary}")


def engines_agree(*args: str) -> Callable[[Run], None]:
    """wvad with `args` under the default engine and under --engine arrays,
    "{out}" a folder of each run's own: the same standard output and the same
    files in it, byte for byte. Standard error must match the case's stderr
    under the kernel if the case gives one, else be the default's."""
    def procedure(run: Run) -> None:
        written = []
        for folder, engine in (("default", []), ("arrays", ["--engine", "arrays"])):
            out = run.work / folder
            out.mkdir()
            result = run.succeed([*engine, *(arg.replace("{out}", "{work}/" + folder) for arg in args)])
            files = {path.relative_to(out).as_posix(): path.read_bytes() for path in sorted(out.rglob("*"))
                     if path.is_file()}
            written.append((result, files))
        (default, default_files), (arrays, arrays_files) = written
        if not default.stdout and not default_files:
            fail("the run wrote nothing to compare")
        compare_bytes("--engine arrays' standard output", arrays.stdout, default.stdout, "the default's")
        if sorted(arrays_files) != sorted(default_files):
            fail(f"--engine arrays wrote {sorted(arrays_files)}, the default {sorted(default_files)}")
        for name, data in default_files.items():
            compare_bytes(f"--engine arrays' {name}", arrays_files[name], data, f"the default's {name}")
        if run.case.stderr is not None:
            if not matches(run.case.stderr, arrays.stderr):
                fail(f"stderr does not match {run.case.stderr!r}:\n{text(arrays.stderr)}")
        elif arrays.stderr != default.stderr:
            fail(f"stderr differs:\n{text(arrays.stderr)}\n--- the default's:\n{text(default.stderr)}")
    return procedure


def nan_written_plainly(run: Run) -> None:
    """The last run's CSV holds a NaN, written "nan" whatever its sign."""
    assert run.result is not None
    if b",nan," not in run.result.stdout or b"-nan" in run.result.stdout:
        fail(f"expected NaN as nan:\n{text(run.result.stdout)}")


def read_as_refusal_says(bars: str) -> Callable[[Run], None]:
    """A file without a header is refused with the --columns that read it: applied, they give its plain twin's values."""
    def procedure(run: Run) -> None:
        refused = run.wvad_run([bars])
        if refused.returncode != 2:
            fail(f"exit {refused.returncode}, not 2: {text(refused.stderr)}")
        found = re.search(r"without a header, give the columns' positions, e\.g\. --columns (\S+)\n\Z",
                          text(refused.stderr))
        if not found:
            fail(f"no positions in the message: {text(refused.stderr)}")
        plain = values_of(run.succeed([str(PLAIN)]).stdout)
        applied = run.succeed(["--columns", found.group(1), bars])
        if values_of(applied.stdout) != plain:
            fail(f"--columns {found.group(1)} gives other values than plain.csv's:\n{text(applied.stdout)}")
    return procedure


def outputs_case(function: Callable[[], None], labels: tuple[str, ...] = ()) -> Case:
    """A case of output_cases.py, named after its function: POSIX only."""
    def procedure(run: Run) -> None:
        outputs.Env.wvad, outputs.Env.data, outputs.Env.work = run.wvad, DATA, run.work
        function()
    return Case(f"outputs.{function.__name__}", procedure=procedure, when=POSIX, labels=labels)


# --- the table -------------------------------------------------------------

UTF8 = {"LC_ALL": "C.UTF-8"}  # the arguments reach wine, and the names the disk, as UTF-8
REFUSED_OUTPUTS = ["--out", "{work}/out.csv", "--chart", "{work}/chart.svg"]
CHART_ONLY = ["--chart", "{work}/chart.svg", "--out", "{work}/plots.csv"]
MANY = [SAMPLE, GOLDEN, SEMICOLON]
TWO_INPUTS = [GOLDEN, SEMICOLON]

CASES: list[Case] = [
    # Output format and values, pinned by a small golden file; the same bars as
    # another tool writes them (';', decimal comma, other column order and case,
    # quotes, CRLF) give the same plots.
    Case("golden", args=[GOLDEN], stdout=GOLDEN_PLOTS, stderr=SILENT),
    Case("golden_other_dialect", args=[SEMICOLON], stdout=GOLDEN_PLOTS),
    Case("golden_from_stdin", args=["-"], stdin=GOLDEN, stdout=GOLDEN_PLOTS),
    Case("golden_to_out_file", args=[GOLDEN, "--out", "{work}/plots.csv"], stderr=SILENT),
    # Each accepted time form, kept as written.
    *(Case(f"times_{form}", args=[str(DATA / f"times-{form}.csv")], stdout=DATA / f"times-{form}.wvad.csv")
      for form in ("date-and-time", "iso", "unix")),
    Case("sample_verbose", args=["--sample", "--verbose"],
         stderr=r"sample-daily.csv: evaluated 1038 bars in 1 call of Execute; warm-up: the first values read up to "
                r"23 bars before the first bar\n\Z"),
    Case("version", args=["--version"], stderr=SILENT),
    Case("live_counts_calls", args=["--live", "4", "--verbose", GOLDEN],
         stderr="evaluated 30 bars in 120 calls of Execute"),

    # Live replay ends on the batch run's plots, to the bit.
    Case("live_sample", runs=[["--sample"], ["--sample", "--live"], ["--sample", "--live", "1"],
                              ["--sample", "--live", "7"]]),
    Case("live_golden", runs=[[GOLDEN], ["--live", GOLDEN], ["--live", "2", GOLDEN]]),
    Case("live_parameters", runs=[["--sum", "10", "--avg", "3", GOLDEN],
                                  ["--live", "--sum", "10", "--avg", "3", GOLDEN]]),
    Case("live_fractional_parameters", runs=[["--sum", "7.5", "--avg", "2.4", SAMPLE],
                                             ["--live", "5", "--sum", "7.5", "--avg", "2.4", SAMPLE]]),
    # --engine arrays: the array kernel in the module's place writes every
    # output byte for byte as the module does, batch or live; lengths it does
    # not take go to the module, with a note.
    *(Case(f"engine_arrays_{plots.name.removesuffix('.wvad.csv')}",
           args=["--engine", "arrays", str(plots.with_name(plots.name.removesuffix(".wvad.csv") + ".csv"))],
           stdout=plots, stderr=SILENT)
      for plots in sorted(DATA.glob("*.wvad.csv"))
      if plots.with_name(plots.name.removesuffix(".wvad.csv") + ".csv").is_file()),
    *(Case(f"engine_arrays_{name}", procedure=engines_agree(*args), when=when)
      for name, args, when in (
          ("sample", ["--sample", "--out", "{out}/plots.csv", "--chart", "{out}/chart.svg"], ALWAYS),
          ("sample_live", ["--sample", "--live", "3", "--out", "{out}/plots.csv", "--chart", "{out}/chart.svg"],
           ALWAYS),
          ("parameters", ["--sum", "10", "--avg", "3", "--chart", "{out}/chart.svg", GOLDEN], ALWAYS),
          ("parameters_live", ["--live", "3", "--sum", "10", "--avg", "3", SAMPLE], ALWAYS),
          ("batch", ["--jobs", "3", "--chart", "--out-dir", "{out}", *MANY], ALWAYS),
          ("batch_live", ["--live", "3", "--jobs", "2", "--out-dir", "{out}", *MANY], ALWAYS),
          ("page", ["--html", "{out}/page.html", SAMPLE], PAGE),
          ("page_live", ["--live", "3", "--html", "{out}/page.html", "--sum", "10", "--avg", "3", SAMPLE], PAGE))),
    # Volumes so large that the sums overflow to infinities of both signs, whose
    # sum is a NaN with its sign bit set: written "nan" by both.
    Case("engine_arrays_nan", prepare=bars_file("nan.csv", lambda: "Date,Open,High,Low,Close,Volume\n"
                                                                  "2024-01-02,1,2,1,3,1e308\n"
                                                                  "2024-01-03,3,2,1,1,1e308\n"
                                                                  "2024-01-04,1,2,1,2,10\n"),
         procedure=engines_agree("--sum", "2", "--avg", "2", "{work}/nan.csv"), check=nan_written_plainly),
    Case("engine_arrays_verbose", args=["--engine", "arrays", "--sample", "--verbose"],
         stderr=r"sample-daily.csv: evaluated 1038 bars with the array kernel, the whole history in one pass; "
                r"warm-up: the first values read up to 23 bars before the first bar\n\Z"),
    Case("engine_arrays_live_verbose", args=["--engine", "arrays", "--live", "3", "--verbose", GOLDEN],
         stderr=r"evaluated 30 bars with the array kernel's stream, in 90 updates of the forming bar; "
                r"warm-up: the first values read up to 23 bars before the first bar\n\Z"),
    *(Case(f"engine_arrays_falls_back_{name}", procedure=engines_agree(*args, "--verbose", GOLDEN),
           stderr=r"\Awvad: warning: [^\n]*\nwvad: note: --engine arrays takes whole lengths from 1 to 10000000, not "
                  + lengths + r"; the module evaluates instead\n.*evaluated 30 bars in \d+ calls? of Execute")
      for name, args, lengths in (
          ("fractional", ["--sum", "2.5"], r"SumLength 2\.5, AvgLength 6"),
          ("zero", ["--live", "2", "--avg", "0"], r"SumLength 24, AvgLength 0"))),
    # The kernel needs no module: a --module given is not loaded, and said so.
    Case("engine_arrays_loads_no_module", args=["--engine", "arrays", "--module", GOLDEN, GOLDEN],
         stdout=GOLDEN_PLOTS, stderr=r"\Awvad: note: --module [^\n]*golden-bars\.csv is not loaded: --engine arrays "
                                     r"evaluates without it\n\Z"),

    # One parameter given sets both, the other at its default: the defaults' plots.
    Case("one_parameter_sets_both", runs=[[GOLDEN], ["--sum", "24", GOLDEN], ["--avg", "6", GOLDEN]]),

    # Several files at once, each in its own record, as when run one at a time.
    *(Case(f"parallel_{Path(one).stem}", runs=[["--jobs", "3", "--out-dir", "{work}/all", *MANY], [one]],
           outputs=[f"all/{Path(one).stem}.wvad.csv", "-"]) for one in MANY),
    Case("parallel_live", runs=[["--live", "--jobs", "2", "--out-dir", "{work}/all", *MANY], [SAMPLE]],
         outputs=["all/sample-daily.wvad.csv", "-"]),

    # Bad input: the place and the offending text, exit 2, no output left behind
    # and an existing output file untouched.
    *(Case(f"error_{Path(file).stem}", args=[bad(file), *REFUSED_OUTPUTS], exit=2, keep="out.csv",
           stderr=r"^wvad: [^\n]*" + re.escape(file) + message)
      for file, message in (
          ("bad-number.csv", r':3: High: not a number: "1,2x"'),
          ("out-of-order.csv", r''':4: Date: "2024-01-02" is not after the previous row's "2024-01-03"'''),
          # Two rows swapped at the start: the later of them is out of order.
          ("swapped-first.csv", r''':3: Date: "2024-01-02" is not after the previous row's "2024-01-03"; rows must '''
                                r'''be in time order\n'''),
          ("swapped-newest-first.csv", r''':4: Date: "2024-01-04" is not before the previous row's "2024-01-03"; '''
                                       r'''rows must be in time order \(newest first, as the file runs'''),
          ("high-below-low.csv", r':2: High "2" is below Low "2\.5"'),
          ("missing-column.csv", r":1: header lacks the column\(s\) Volume"),
          ("missing-field.csv", r":2: expected 6 fields as in the header, found 5"),
          ("truncated.csv", r":3: expected 6 fields .*truncated\?"),
          ("empty.csv", r": empty file, no header row"),
          ("header-only.csv", r": no bars after the header"),
          ("bad-date.csv", r':2: Date: not a time .*"2024-02-30"'),
          ("open-quote.csv", r":2: unterminated quote at column 12"),
          ("negative-volume.csv", r':2: Volume: negative: "-100"'),
          ("binary.csv", r':1: binary data: byte "\\x03" at column 3'))),
    Case("error_huge_line", prepare=huge_line, args=["huge.csv", "--out", "out.csv"], exit=2,
         stderr=r"^wvad: huge\.csv:2: line is longer than 65536 bytes"),
    Case("error_missing_file", args=["nowhere.csv"], exit=2, stderr=r"^wvad: nowhere\.csv: cannot open"),
    Case("error_directory", args=[str(DATA)], exit=2, stderr="is a directory"),
    # One bad file among several: none of the outputs appears.
    Case("error_one_of_many", args=["--out-dir", "{work}", GOLDEN, bad("bad-number.csv"), SAMPLE], exit=2,
         stderr=r"bad-number\.csv:3: High: not a number"),
    Case("error_not_a_module", args=["--module", GOLDEN, GOLDEN, "--out", "out.csv"], exit=2,
         stderr=r"^wvad: cannot load module [^\n]*golden-bars\.csv"),
    Case("error_module_without_execute", args=["--module", "{SysFuncs}", GOLDEN, "--out", "out.csv"], exit=2,
         stderr=r"^wvad: module [^\n]* has no Execute"),
    Case("error_bad_parameter", args=["--sum", "1x", GOLDEN], exit=2, stderr="--sum"),
    Case("error_several_need_out_dir", args=[GOLDEN, SAMPLE], exit=2, stderr="need --out-dir"),
    Case("error_output_is_input", args=["bars.csv", "--out", "bars.csv"], exit=2, keep="bars.csv",
         stderr=r"bars\.csv: is also an input"),
    Case("error_same_output_name", args=["--out-dir", "{work}", GOLDEN, f"{BAD}/../golden-bars.csv"], exit=2,
         stderr=r"both write golden-bars\.wvad\.csv"),

    # The chart: a complete SVG with both lines, the zero line and a legend.
    Case("chart", args=[GOLDEN, "--chart", "{work}/chart.svg", "--out", "{work}/plots.csv"],
         check=svg_complete("chart.svg")),
    # The chart over bars that strain it: ranges a unit in the last place wide,
    # flat or huge prices, times at the ends of 64-bit Unix time, a million
    # bars, a file name that is not UTF-8 (Windows takes arguments as UTF-16:
    # a Latin-1 byte in a name does not reach it as such).
    Case("chart_one_ulp", prepare=bars_file("ulp.csv", price_rows("100000000", "100000000.00000001")),
         args=["{work}/ulp.csv", *CHART_ONLY], check=svg_axes(), timeout=600),
    Case("chart_flat_1e17", prepare=bars_file("flat.csv", price_rows("1e17", "1e17", "1e17")),
         args=["{work}/flat.csv", *CHART_ONLY], check=svg_axes(), timeout=600),
    Case("chart_prices_1e60", prepare=bars_file("huge.csv", price_rows("1e60", "3e60", "2e60")),
         args=["{work}/huge.csv", *CHART_ONLY], check=svg_axes("e60<", "no tick label near 1e60"), timeout=600),
    Case("chart_time_ends",
         prepare=bars_file("ends.csv", lambda: "Time,Open,High,Low,Close,Volume\n"
                                               "-9223372036854775808,1,2,1,2,10\n9223372036854775807,1,2,1,2,10\n"),
         args=["{work}/ends.csv", *CHART_ONLY],
         check=svg_axes(">-292277022657-01-27 08:29<", "no label for the earliest time"), timeout=600),
    Case("chart_million_bars", prepare=made_bars(1_000_000, "million.csv"),
         args=["{work}/million.csv", *CHART_ONLY], check=svg_axes(), timeout=600),
    Case("chart_latin1_name", prepare=bars_file(b"caf\xe9\x01<&>.csv", price_rows("10", "11", "12")),
         args=[b"{work}/caf\xe9\x01<&>.csv", *CHART_ONLY],
         check=svg_axes("caf\\xe9\\x01&lt;&amp;&gt;.csv", "file name not escaped"), when=POSIX, timeout=600),

    # --digits: the golden file's values to four significant digits; bounds refused.
    Case("digits", args=[GOLDEN, "--digits", "4"], stdout=DATA / "golden-bars.digits4.wvad.csv"),
    Case("digits_shortest", args=[GOLDEN, "--digits", "17"], stdout=GOLDEN_PLOTS),
    *(Case(f"error_digits_{digits}", args=[GOLDEN, "--digits", digits, "--out", "out.csv"], exit=2,
           stderr="^wvad: --digits") for digits in ("0", "18", "x")),

    # The reader: bar files in the shapes tools export, each giving the plain
    # file's values to the bit, quiet unless the file gives cause for a note.
    Case("shape_chinese_utf8", args=[shape("zh-utf8.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_chinese_gbk", args=[shape("zh-gbk.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_utf16_spreadsheet", args=[shape("spreadsheet-utf16.txt")], plain=PLAIN, stderr=SILENT),
    Case("shape_terminal_title_and_source", args=[shape("terminal-tdx.txt")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*terminal-tdx\.txt:15: note: the last line "数据来源:通达信" has no separator; '
                r"read as a note, not as a bar\n\Z"),
    Case("shape_terminal_angle_brackets", args=[shape("terminal-mt.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_data_site", args=[shape("datasite.csv")], plain=PLAIN,
         stderr=r"datasite\.csv: note: the rows are newest first[^\n]*\n"
                r"wvad: [^\n]*datasite\.csv:6: note: 2 rows without prices or volume"),
    Case("shape_headerless_by_position",
         args=["--columns", "time=1,open=2,high=3,low=4,close=5,volume=6", shape("exchange-headerless.csv")],
         plain=PLAIN, stderr=SILENT),
    Case("shape_newest_first", args=[shape("newest-first.csv")], plain=PLAIN, stderr="note: the rows are newest first"),
    Case("shape_compact_dates", args=[shape("compact-dates.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_unix_milliseconds", args=[shape("unix-ms.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_compact_date_times", args=[shape("compact-datetimes.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_unix_ms_from_12_digits_to_13", args=[shape("unix-ms-2001.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_unix_nanoseconds", args=[shape("unix-ns.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_german_day_first",
         args=["--columns", "date=Datum,open=Eroeffnung,high=Hoch,low=Tief,close=Schluss,volume=Volumen",
               shape("german.csv")], plain=PLAIN, stderr=SILENT),
    # A Windows command line carries its code page, not UTF-8.
    Case("shape_columns_named_in_chinese", args=["--columns", "close=收盘,volume=成交量", shape("zh-utf8.csv")],
         plain=PLAIN, stderr=SILENT, when=UNEMULATED),
    Case("shape_month_first_am_pm", args=["--date-order", "mdy", shape("us-ampm.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_time_zones", args=[shape("zones.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_time_zones_gmt", args=[shape("zones-gmt.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_date_and_hhmm", args=[shape("date-hhmm.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_date_and_hhmmss", args=[shape("date-hhmmss.txt")], plain=PLAIN, stderr=SILENT),
    Case("shape_repeated_rows", args=[shape("repeated-rows.csv")], plain=PLAIN,
         stderr=r"^wvad: [^\n]*repeated-rows\.csv:3: note: 4 rows repeat the row before exactly \(same time, same "
                r"values\), dropped, the first on this line\n\Z"),
    Case("shape_tick_volume_where_volume_is_zero", args=[shape("terminal-vol-zero.csv")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*terminal-vol-zero\.csv: note: every bar\'s "<VOL>" is 0; the volume is read from '
                r'"<TICKVOL>" instead\n\Z'),
    Case("shape_cr_line_ends", args=[shape("cr-only.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_mixed_line_ends", args=[shape("mixed-line-ends.csv")], plain=PLAIN,
         stderr=r"^wvad: [^\n]*mixed-line-ends\.csv:3: note: line 1 ends in CR LF, line 3 in LF, line 4 in a CR alone: "
                r"the file mixes line ends; each is read as the end of a line\n\Z"),
    Case("shape_tick_volume", args=[shape("tick-volume.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_time_chosen", args=["--columns", "time=Datetime", shape("date-and-datetime.csv")], plain=PLAIN,
         stderr=SILENT),
    Case("shape_empty_volumes", args=[shape("datasite-empty-volume.csv")], plain=SHAPES / "plain-volume-0.csv",
         stderr=r"^wvad: [^\n]*datasite-empty-volume\.csv:4: note: 2 rows have no volume \(empty or -\), read as 0, "
                r"the first on this line\n\Z"),
    Case("shape_us_numbers_semicolons", args=[shape("us-semicolon.csv")], plain=SHAPES / "plain-thousands.csv",
         stderr=SILENT),
    Case("shape_data_site_european", args=[shape("datasite-european.csv")], plain=SHAPES / "plain-thousands.csv",
         stderr=r"^wvad: [^\n]*datasite-european\.csv: note: the rows are newest first[^\n]*\n\Z"),
    # Column names in the languages traders use, without --columns.
    *(Case(f"shape_names_{language}", args=[shape(f"names-{language}.csv")], plain=PLAIN, stderr=SILENT)
      for language in ("pt", "es", "fr", "it", "de", "pl", "ru", "tr", "ja", "ko")),
    Case("shape_two_digit_years", args=[shape("two-digit-years.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_yymmdd_beside_time", args=[shape("yymmdd.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_two_digit_year_first", args=["--date-order", "ymd", shape("year-first-two-digit.csv")], plain=PLAIN,
         stderr=SILENT),
    Case("shape_volume_beside_vol", args=[shape("volume-and-vol.csv")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*volume-and-vol\.csv:1: note: "Volume" and "Vol\." could both be the volume; '
                r'"Volume" is read, as named exactly\n\Z'),
    Case("shape_pasted_cells", args=[shape("pasted-cells.csv")], plain=PLAIN,
         stderr=r"^wvad: [^\n]*pasted-cells\.csv: note: every line is one quoted field of tab-separated values "
                r"\(a spreadsheet's paste\); read unwrapped\n\Z"),
    Case("shape_bad_rows_skipped", args=["--skip-bad-rows", shape("bad-rows.csv")], plain=PLAIN,
         stderr=r"^wvad: [^\n]*bad-rows\.csv:5: note: 3 rows that cannot be read skipped \(--skip-bad-rows\): "
                r"lines 5, 10, 16\n\Z"),
    Case("shape_fractions_of_a_second", args=[shape("fractions.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_three_row_header", args=[shape("three-row-header.csv")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*three-row-header\.csv:1: note: lines 2 and 3 \(Ticker "XMPL", Date\) are part of '
                r"the header; the first column is the date\n\Z"),
    # Several columns that could be the volume or the time, one chosen by a
    # rule that is certain, quietly: units before a generic volume name before
    # turnover, a derived column never, the bar's open time before its others.
    *(Case(f"shape_candidates_{name}", args=[shape(file)], plain=PLAIN, stderr=SILENT)
      for name, file in (("shares_before_euros", "german-shares-and-euros.csv"),
                         ("volumefrom_before_volumeto", "volumefrom-volumeto.csv"),
                         ("qt_total_before_vol_tot", "qt-total-vol-tot.csv"),
                         ("volume_not_its_average", "volume-ma.csv"),
                         ("open_time_before_the_others", "bar-times.csv"),
                         ("base_currency_by_the_symbol", "base-and-quote.csv"))),
    # The refusal's --columns line, applied, reads the file.
    Case("shape_candidates_named_by_the_refusals_option", args=["--columns", "volume=Volume BTC", shape("two-currencies.csv")],
         plain=PLAIN, stderr=SILENT),
    Case("shape_one_field_yyyymmdd_hhmmss", args=["--columns", "time=1,open=2,high=3,low=4,close=5,volume=6",
                                                  shape("futures-minutes.csv")], plain=PLAIN, stderr=SILENT),
    Case("shape_headerless_date_and_time", args=["--columns", "date=1,time=2,open=3,high=4,low=5,close=6,volume=7",
                                                 shape("headerless-date-time.csv")], plain=PLAIN, stderr=SILENT),
    # A headerless file's message gives the positions that read it.
    *(Case(f"shape_headerless_as_its_message_says_{name}", procedure=read_as_refusal_says(shape(file)))
      for name, file in (("one_time_field", "futures-minutes.csv"), ("date_and_time", "headerless-date-time.csv"),
                         ("exchange", "exchange-headerless.csv"))),
    Case("shape_time_of_day_beyond_the_header", args=[shape("time-beyond-header.csv")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*time-beyond-header\.csv:1: note: the header names 7 columns and the rows hold 8: the '
                r'field after "Date" is read as the time of day\n\Z'),
    Case("shape_positions_over_a_short_header",
         args=["--columns", "date=1,time=2,open=3,high=4,low=5,close=6,volume=8", shape("time-beyond-header.csv")],
         plain=PLAIN, stderr=SILENT),
    Case("shape_dollar_signs", args=[shape("datasite-dollars.csv")], plain=PLAIN,
         stderr=r"^wvad: [^\n]*datasite-dollars\.csv: note: the rows are newest first[^\n]*\n\Z"),
    Case("shape_euro_signs_after", args=[shape("prices-euro.csv")], plain=PLAIN, stderr=SILENT),
    # The sign told once, as the file's.
    Case("verbose_tells_the_currency", args=["--verbose", shape("prices-euro.csv")],
         stderr=r'\A(?:(?!currency)[^\n])*, decimal comma, currency sign "€"; (?:(?!currency).)*\Z'),
    # Months by name, in each language a month a row.
    *(Case(f"shape_months_by_name_{language.replace('-', '_')}", args=[shape(f"months-{language}.csv")],
           plain=PLAIN, stderr=SILENT)
      for language in ("en", "en-us", "de", "fr", "es", "pt", "it")),
    Case("shape_months_by_name_unquoted_comma", args=[shape("months-en-unquoted.csv")], plain=PLAIN,
         stderr=r'^wvad: [^\n]*months-en-unquoted\.csv:2: note: the "Date" dates hold the separator \',\' unquoted '
                r'\("Jan 28, 2023"\): each is read as one date\n\Z'),

    # Standard input is read when no file is named and bars are piped in.
    Case("no_file_reads_piped_bars", stdin=GOLDEN, stdout=GOLDEN_PLOTS, stderr=SILENT),
    # A pipe is read as a file of its bytes is: an endless one that is no bar
    # file refused at its first piece (no header, or a first row that cannot
    # be read), under a memory limit that holding it would pass within a
    # second; a long title block above the header; many bars, to the end.
    Case("pipe_endless_without_header", prepare=lambda run: (run.work / "bars.csv").write_bytes(b"a,b,c\n" * 400_000),
         procedure=piped_as_a_file(2, endless=True, memory=256 << 20), when=POSIX | UNEMULATED),
    Case("pipe_endless_rows_that_cannot_be_read",
         prepare=lambda run: (run.work / "bars.csv").write_bytes(b"Date,Open,High,Low,Close,Volume\n" +
                                                                 b"a,b,c\n" * 400_000),
         procedure=piped_as_a_file(2, endless=True, memory=256 << 20), when=POSIX | UNEMULATED),
    Case("pipe_endless_rows_skipped",
         prepare=lambda run: (run.work / "bars.csv").write_bytes(b"Date,Open,High,Low,Close,Volume\n" +
                                                                 b"a,b,c\n" * 400_000),
         procedure=piped_as_a_file(2, endless=True, memory=256 << 20, args=["--skip-bad-rows"]),
         when=POSIX | UNEMULATED),
    Case("pipe_title_block_above_header",
         prepare=lambda run: (run.work / "bars.csv").write_bytes(
             (b"Bars of XMPL, one line of many " + b"-" * 50_000 + b"\n") * 4 + Path(GOLDEN).read_bytes()),
         procedure=piped_as_a_file(0)),
    Case("pipe_of_many_bars", prepare=made_bars(300_000, "bars.csv"), procedure=piped_as_a_file(0), timeout=600),
    # --verbose: how the file was read and what the evaluation did.
    Case("verbose_tells_how", args=["--verbose", shape("terminal-tdx.txt")],
         stderr=r'terminal-tdx\.txt: GBK [^\n]*separator tab[^\n]*header on line 2 \(line 1 skipped\); '
                r'time "日期" as YYYY/MM/DD[^\n]*12 bars[^\n]*\n'
                r"wvad: [^\n]*evaluated 12 bars in 1 call of Execute; warm-up: the first values read up to 23 bars"),
    Case("verbose_names_the_candidates_passed_over", args=["--verbose", shape("german-shares-and-euros.csv")],
         stderr=r'volume "Stuecke" \(units; passed over "Volumen" \(generic\)\); 12 bars'),
    Case("verbose_names_the_times_passed_over", args=["--verbose", shape("bar-times.csv")],
         stderr=r'time "timeOpen" as [^(]*\(open time; passed over "timestamp" \(generic\), "timeClose" \(close time\), '
                r'"timeHigh" \(high\'s time\), "timeLow" \(low\'s time\)\), open "open"'),
    # Warnings: the run goes on, and says what to look at.
    Case("warn_odd_parameter", args=["--sum", "0.5", GOLDEN, "--out", "{work}/out.csv"],
         stderr=r"^wvad: warning: --sum 0\.5: [^\n]*not meaningful"),
    Case("warn_zero_volume_and_outside", args=[bad("zero-volume.csv"), "--out", "{work}/out.csv"],
         stderr=r"zero-volume\.csv:3: warning: 1 bar has Open or Close outside \[Low, High\][^\n]*\n"
                r"wvad: [^\n]*zero-volume\.csv: warning: every bar has zero volume[^\n]*--columns volume=NAME"),

    # Refusals: exit 2, one line, nothing written and an existing output kept.
    *(Case(f"refuse_{name}", args=[*args, *REFUSED_OUTPUTS], exit=2, keep="out.csv",
           stderr=r"^wvad: ([^\n]*/)?" + message + r"[^\n]*\n\Z")
      for name, args, message in (
          ("ambiguous_date_order", [shape("us-ampm.csv")],
           r'us-ampm\.csv:2: Datetime: "01/02/2024 10:00 AM" could be day-first or month-first and no row of '
           r"the file decides; give --date-order dmy or --date-order mdy"),
          ("mixed_date_order", [bad("mixed-order.csv")],
           r'mixed-order\.csv:3: Date: "01/14/2024" has its month first, but line 2 "13/01/2024" has its day '
           r"first; the file mixes date orders"),
          ("forced_order_contradicted", ["--date-order", "mdy", bad("mixed-order.csv")],
           r'mixed-order\.csv:2: Date: "13/01/2024" is not a month-first date \(--date-order mdy\)'),
          ("gbk_forced_as_utf8", ["--encoding", "utf-8", shape("zh-gbk.csv")],
           r"zh-gbk\.csv:1: not valid UTF-8 text \(GBK\?\): byte \\xC8 at column 1; give the file's encoding "
           r"with --encoding"),
          ("columns_missing_name", ["--columns", "volume=Umsatz", str(PLAIN)],
           r"plain\.csv:1: no column named by --columns volume=Umsatz in the header"),
          ("columns_missing_position", ["--columns", "time=1,open=2,high=3,low=4,close=5,volume=9",
                                        shape("exchange-headerless.csv")],
           r"exchange-headerless\.csv:1: --columns volume=9: the line has only 7 fields"),
          ("columns_incomplete_positions", ["--columns", "time=1,open=2", shape("exchange-headerless.csv")],
           r"exchange-headerless\.csv:1: --columns gives no position for high low close volume"),
          ("headerless_without_columns", [shape("exchange-headerless.csv")],
           r"exchange-headerless\.csv:1: header lacks the column\(s\) Date Open High Low Close Volume [^\n]*"
           r"without a header, give the columns' positions, e.g. --columns time=1,open=2,high=3,low=4,close=5,"
           r"volume=6"),
          ("columns_unknown_role", ["--columns", "vol=6", str(PLAIN)],
           r'--columns: unknown role "vol" in "vol=6" \(roles: date, time, open, high, low, close, volume\)'),
          ("two_time_columns", [shape("date-and-datetime.csv")],
           r'date-and-datetime\.csv:1: columns "Date" and "Datetime" could both be the time; choose one with '
           r"--columns time=Datetime"),
          ("some_fields_missing", [bad("some-missing.csv")],
           r'some-missing\.csv:3: Volume: no value \("null"\) while the row has other values; fill it in or '
           r"delete the row"),
          ("mixed_decimal_marks", [bad("mixed-marks.csv")],
           r'''mixed-marks\.csv:3: Open: "1\.25" has '\.' as its decimal mark, but line 2 writes "1,5" with ','; '''
           r"the file mixes decimal marks"),
          ("no_volume", [bad("no-volume.csv")],
           r'no-volume\.csv:2: Vol\.: "" here and empty or "-" on every row: WVAD needs a volume; this file has none '
           r"\(export the bars with their volume, or name the volume column with --columns volume=NAME\)"),
          ("decimal_mark_undecided", [bad("ambiguous-decimal.csv")],
           r'ambiguous-decimal\.csv:2: Open: "141\.100" could have ' r"'\.' as its decimal mark or as a thousands "
           r"separator, and no price of the file decides; give --decimal \. or --decimal ,"),
          ("two_currency_volumes_without_a_symbol", [shape("two-currencies.csv")],
           r'two-currencies\.csv:1: columns "Volume BTC" and "Volume USDT" could each be the volume \(no symbol column '
           r"names the pair[^\n]*\); choose one: --columns \"volume=Volume BTC\" or --columns \"volume=Volume USDT\""),
          ("two_generic_volume_names", [bad("two-generic-volumes.csv")],
           r'two-generic-volumes\.csv:1: columns "Vol" and "Volumen" could each be the volume \(each a generic volume '
           r"name, none saying what it counts\); choose one: --columns volume=Vol or --columns volume=Volumen"),
          ("bad_row_read_by_the_other_decimal_mark", [bad("dotted-volume.csv")],
           r'dotted-volume\.csv:2: Volume: not a number: "1\.870\.906" \(with --decimal , the row reads'),
          # No row's "Week" reads as a time: the header's refusal does not
          # suggest it, and once it is named, skipping every row would leave
          # no bars, so --skip-bad-rows is not suggested either.
          ("header_suggests_no_column_that_cannot_be_the_role", [bad("week-numbers.csv")],
           r"week-numbers\.csv:1: header lacks the column\(s\) Date [^\n]* e\.g\. --columns time=NAME$"),
          ("bad_row_where_skipping_leaves_none", ["--columns", "time=Week", bad("week-numbers.csv")],
           r'week-numbers\.csv:2: Week: not a time \([^\n]*\): "2024-W01"$'),
          ("bad_row_where_skipping_leaves_a_row_without_values", [bad("short-row-and-no-values.csv")],
           r'short-row-and-no-values\.csv:2: expected 6 fields as in the header, found 5: "2024-01-02,10,12,8,11"$'),
          ("bad_row_names_the_option", [shape("bad-rows.csv")],
           r'bad-rows\.csv:5: expected 6 fields as in the header, found 1: "16:00" \(--skip-bad-rows skips the rows '
           r"that cannot be read\)"),
          ("date_order_unknown", ["--date-order", "ydm", str(PLAIN)],
           r"--date-order ydm: give dmy \(day first\), mdy \(month first\) or ymd \(two-digit year first\)"),
          ("decimal_unknown", ["--decimal", "x", str(PLAIN)], r"--decimal x: give , \(decimal comma\) or \. "
                                                                r"\(decimal point\)"),
          ("same_time_other_values", [bad("same-time.csv")],
           r'same-time\.csv:4: Date: "2024-01-03" is line 3\'s time too, with other values; one bar per time: '
           r"delete the row that is wrong"),
          ("time_column_unnamed", [bad("no-time-column.csv")],
           r"no-time-column\.csv:1: header lacks the column\(s\) Date [^\n]*; name other columns with --columns, e\.g\. "
           r"--columns time=When"),
          ("thousands_not_by_three", [bad("bad-grouping.csv")],
           r'bad-grouping\.csv:2: Volume: not a number: "1,87,0906"'),
          ("plus_minus", [bad("plus-minus.csv")], r'plus-minus\.csv:2: Open: not a number: "\+-1"'),
          ("mixed_currencies", [bad("mixed-currencies.csv")],
           r'mixed-currencies\.csv:3: Open: "€10\.89" has another currency sign than line 2\'s "\$10\.00"; the file '
           r"mixes currencies: export its bars in one currency"),
          # Another export pasted below, byte-order mark and all.
          ("byte_order_mark_mid_file", [bad("two-files-joined.csv")],
           r"two-files-joined\.csv:4: a byte-order mark \(U\+FEFF\) in the middle of the file: was another file "
           r'pasted in\? Date: not a time [^\n]*: "<U\+FEFF>Date" \(--skip-bad-rows skips'),
          ("binary_after_good_rows", [bad("binary-late.csv")],
           r'binary-late\.csv:3: binary data: byte "\\x00" at column 16; not a text file\?'),
          ("jobs_zero", ["--jobs", "0", str(PLAIN)], r"--jobs 0: give 1 or more inputs at once"),
          ("engine_unknown", ["--engine", "kernel", str(PLAIN)], r"--engine kernel: give module or arrays"),
          ("live_zero", ["--live", "0", str(PLAIN)], r"--live 0: give from 1 to 1000000 ticks per bar"),
          ("live_too_many", ["--live", "1000001", str(PLAIN)], r"--live 1000001: give from 1 to 1000000 ticks per bar"),
          ("warm_up_too_long", ["--avg", "20000000", str(PLAIN)],
           r"--avg 2e\+07: too long; the warm-up would read that many bars for every bar"),
          ("sample_with_file", ["--sample", str(PLAIN)],
           r"--sample evaluates the bundled sample; give it without input files"))),
    Case("option_a_refusal_suggests_reads_the_row", args=["--decimal", ",", bad("dotted-volume.csv")], stderr=SILENT),
    # Reading is checked as the bytes arrive: an endless stream of zero bytes is
    # refused at once, a read error is an error.
    Case("refuse_endless_binary", args=["/dev/zero", "--out", "{work}/out.csv"], exit=2, when=UNEMULATED,
         stderr=r'^wvad: /dev/zero:1: binary data: byte "\\x00" at column 1; not a text file\?'),
    Case("refuse_endless_utf16_zeros", procedure=refused_within_first_chunk(b"\xff\xfe", r"^wvad: <stdin>:1: binary "
         r"data: character U\+0000 at column 1 of UTF-16 text; not a text file\?\n\Z"), when=UNEMULATED),
    Case("refuse_utf16_line_too_long", prepare=lambda run: (run.work / "long16.txt").write_bytes(("Date" + "x" * 70000).encode("utf-16")),
         args=["--encoding", "utf-16", "{work}/long16.txt", "--out", "{work}/out.csv"], exit=2,
         stderr=r"long16\.txt:1: line is longer than 65536 bytes"),
    Case("refuse_read_error", args=["/proc/self/mem", "--out", "{work}/out.csv"], exit=2, when=UNEMULATED,
         stderr=r"^wvad: /proc/self/mem: cannot read: Input/output error\n\Z"),
    Case("refuse_directory_as_standard_input", stdin="/", exit=2, when=UNEMULATED,
         stderr=r"^wvad: <stdin>: cannot read standard input: Is a directory\n\Z"),
    # With no file and a person at the terminal, the sample, with a note.
    Case("no_file_at_a_terminal_evaluates_the_sample", terminal=True, when=POSIX | UNEMULATED,
         stderr=r"^wvad: note: no input file; evaluating the bundled sample \(synthetic daily bars\)"),

    # The chart page (--html): one input, not an input.
    Case("error_page_of_several", args=["--out-dir", "{work}", GOLDEN, SAMPLE, "--html", "{work}/page.html"], exit=2,
         stderr=r"^wvad: --html [^\n]*page\.html draws one input; for several, give --html without a name"),
    Case("error_page_is_input", args=["bars.csv", "--html=bars.csv"], exit=2, keep="bars.csv",
         stderr=r"bars\.csv: is also an input"),
    # A program with no library beside it says so and writes nothing.
    Case("error_page_library_missing", prepare=copy_built("bin", "wvad"), program="{work}/bin/wvad",
         args=["--module", "{module}", GOLDEN, "--html", "{work}/page.html", "--out", "{work}/plots.csv"], exit=2,
         stderr=r"^wvad: --html: the page library is not installed beside wvad \(no [^\n]*"
                r"bin/web/lightweight-charts\.standalone\.production\.js, nor [^\n]*"
                r"share/wvad/web/lightweight-charts\.standalone\.production\.js\)", when=UNEMULATED),
    # A bad file leaves no page; the page does not change the CSV; the same bars
    # give the same page, batch or live.
    Case("error_page_of_bad_file",
         args=[bad("bad-number.csv"), "--html", "{work}/page.html", "--out", "{work}/out.csv"], exit=2,
         stderr=r"bad-number\.csv:3: High: not a number", when=PAGE),
    Case("page_leaves_csv", runs=[[GOLDEN], ["--html", "{work}/page.html", GOLDEN]], when=PAGE),
    Case("page_batch_and_live", runs=[["--html", "{work}/a.html", SAMPLE],
                                      ["--live", "--html", "{work}/b.html", SAMPLE]],
         outputs=["a.html", "b.html"], when=PAGE),
    # --digits rounds the CSV only: the page keeps every digit.
    Case("page_ignores_digits", runs=[["--html", "{work}/a.html", GOLDEN],
                                      ["--digits", "3", "--html", "{work}/b.html", GOLDEN]],
         outputs=["a.html", "b.html"], when=PAGE),
    # The market report: a page of each file beside its CSV and out/index.html,
    # all or nothing; a bare --html needs somewhere to write beside.
    Case("report_of_a_folder", prepare=folder_of_three,
         args=["--html", "--recursive", "--out-dir", "{work}/out", "{work}/in"],
         check=report_written(["a.wvad.csv", "a.html", "b.wvad.csv", "b.html", "sub dir/c#1.wvad.csv",
                               "sub dir/c#1.html", "index.html"], ["a.html", "b.html", "sub%20dir/c%231.html"],
                              {"a.html": "index.html", "sub dir/c#1.html": "../index.html"}),
         when=PAGE),
    # In the browser: daily and intraday files, one in a subfolder whose page
    # links back to the report from there.
    Case("report_in_browser", prepare=folder_of_files({"a.csv": GOLDEN, "b.csv": SAMPLE,
                                                       "sub dir/unix.csv": DATA / "times-unix.csv"}),
         args=["--html", "--recursive", "--out-dir", "{work}/out", "--crossed-within", "100", "{work}/in"],
         check=report_in_browser(3), when=PAGE | BROWSER, labels=("page",), timeout=180),
    Case("report_long_in_browser", prepare=folder_of_many(120),
         args=["--html", "--out-dir", "{work}/out", "--crossed-within", "100", "{work}/in"],
         check=report_in_browser(120), when=PAGE | BROWSER, labels=("page",), timeout=180),
    Case("error_report_of_bad_file", args=["--html", "--out-dir", "{work}/out", GOLDEN, bad("bad-number.csv")],
         exit=2, stderr=r"bad-number\.csv:3: High: not a number", when=PAGE),
    Case("error_report_over_a_page", prepare=lambda run: shutil.copy(GOLDEN, run.work / "index.csv"),
         args=["--html", "--out-dir", "{work}/out", "{work}/index.csv"], exit=2,
         stderr=r"index\.csv: its page would be [^\n]*index\.html, where the report goes", when=PAGE),
    Case("error_bare_page_without_output", args=[GOLDEN, "--html"], exit=2,
         stderr=r"^wvad: --html without a name writes beside the output file"),
    Case("error_report_crossed_within", args=["--html", "--out-dir", "{work}/out", "--crossed-within", "0", GOLDEN],
         exit=2, stderr=r"^wvad: --crossed-within 0: give from 1 to 1000000 bars"),
    Case("report_crossed_within_alone", args=["--crossed-within", "3", GOLDEN], stdout=GOLDEN_PLOTS,
         stderr=r"^wvad: warning: --crossed-within 3: only the market report uses it [^\n]*\n\Z"),
    # A page written alone has no report to link back to.
    Case("page_beside_output", args=[GOLDEN, "--out", "{work}/o.csv", "--html"],
         check=lambda run: None if (page := (run.work / "o.html").read_bytes()).startswith(b"<!DOCTYPE html>")
         and b"index.html" not in page else fail("no page o.html beside o.csv, or one that links to a report"),
         when=PAGE),
    Case("page_notices", args=[GOLDEN, "--html", "{work}/page.html", "--out", "{work}/plots.csv"],
         check=page_notices("page.html"), when=PAGE),
    # Opened in headless Chromium: daily bars, intraday bars as Unix seconds,
    # the bundled sample; and a million bars, labelled long (scripts/test-long;
    # the figures of its speed are in the README).
    # The noisy file has one price of float noise and some written short
    # (171.4, 170); the New York file gives each time its offset, either side
    # of the clock change.
    *(Case(f"page_{name}_in_browser", args=[bars, "--html", "{work}/page.html", "--out", "{work}/plots.csv"],
           check=in_browser(bars, decimals=decimals), when=PAGE | BROWSER, labels=("page",), timeout=180)
      for name, bars, decimals in (("golden", GOLDEN, None), ("unix", str(DATA / "times-unix.csv"), None),
                                   ("sample", SAMPLE, 2), ("noisy_prices", str(DATA / "page-noisy-prices.csv"), 2),
                                   ("new_york", str(DATA / "page-new-york-5m.csv"), 2),
                                   ("fractions_of_a_second", str(DATA / "times-fractions.csv"), None))),
    # Other lengths in the page, by the kernel compiled to WebAssembly: one
    # length, a short pair, and lengths past the sample's 1,038 bars.
    Case("page_lengths_in_browser", args=[SAMPLE, "--html", "{work}/page.html", "--out", "{work}/plots.csv"],
         check=lengths_in_browser(SAMPLE, ((1, 1), (13, 5), (1200, 10000))), when=PAGE | BROWSER | KERNEL,
         labels=("page",), timeout=180),
    # Coarser intervals after a change of lengths: 20,000 one-minute bars are
    # drawn at 5m and 15m when zoomed out.
    Case("page_coarser_lengths_in_browser", prepare=made_bars(20_000, "bars.csv"),
         args=["{work}/bars.csv", "--html", "{work}/page.html", "--out", "{work}/plots.csv"],
         check=coarser_in_browser("{work}/bars.csv", ((13, 5), (3, 40))), when=PAGE | BROWSER | KERNEL,
         labels=("page",), timeout=180),
    Case("page_million_in_browser", prepare=made_bars(1_000_000, "bars.csv"),
         args=["{work}/bars.csv", "--html", "{work}/page.html", "--out", "{work}/plots.csv"],
         check=in_browser("{work}/bars.csv", screenshot=False), when=PAGE | BROWSER, labels=("long",), timeout=600),

    # The outputs of a run: all of them or none, whatever the target and however
    # the run ends; the module's faults reported per input.
    Case("module_throws", args=["--module", "{throwing_module_standard}", "--jobs", "2", "--out-dir", "{work}/out",
                                *TWO_INPUTS], exit=2, labels=("concurrency",),
         stderr=r"^wvad: [^\n]*golden-bars\.csv: the module failed: the module's own fault\n"
                r"wvad: [^\n]*golden-bars-semicolon\.csv: the module failed: the module's own fault\n\Z"),
    Case("module_throws_non_standard", args=["--module", "{throwing_module_non_standard}", "--jobs", "2",
                                             "--out-dir", "{work}/out", *TWO_INPUTS], exit=2,
         stderr=r"^wvad: [^\n]*golden-bars\.csv: the module failed with an exception that is not a std::exception\n"
                r"wvad: [^\n]*golden-bars-semicolon\.csv: the module failed with[^\n]*\n\Z"),
    # The word after --chart, --html or --live is the option's value only when
    # it plainly is one (a name in the option's extension in any letter case, a
    # device or FIFO, "-"; a count); any other word is an input, read and never
    # written over.
    Case("page_word_is_read_as_an_input", prepare=golden_copies("mydata.csv"),
         args=["--html", "mydata.csv", "--out", "plots.csv"],
         check=outputs_hold({"plots.csv": GOLDEN_PLOTS, "plots.html": PAGE_START, "mydata.csv": Path(GOLDEN)}),
         when=PAGE),
    Case("page_word_at_a_terminal_is_an_input", prepare=golden_copies("mydata.csv"), args=["--html", "mydata.csv"],
         terminal=True, exit=2, stderr=r"^wvad: --html without a name writes beside the output file",
         check=outputs_hold({"mydata.csv": Path(GOLDEN)}), when=POSIX | UNEMULATED),
    Case("page_word_in_a_folder_is_an_input", prepare=golden_copies("dA/index.csv"),
         args=["--out-dir", "o", "--html", "dA/index.csv"], exit=2,
         stderr=r"^wvad: dA/index\.csv: its page would be o[/\\]index\.html, where the report goes"),
    *(Case(f"optional_value_{name}", prepare=golden_copies("a.csv"), args=args, check=outputs_hold(files), when=when)
      for name, args, files, when in (
          ("page_in_capitals", ["--html", "page.HTM", "a.csv"], {"-": GOLDEN_PLOTS, "page.HTM": PAGE_START}, PAGE),
          ("page_any_name_after_equals", ["--html=page.txt", "a.csv"], {"-": GOLDEN_PLOTS, "page.txt": PAGE_START},
           PAGE),
          ("chart_in_capitals", ["--chart", "x.SVG", "a.csv"], {"-": GOLDEN_PLOTS, "x.SVG": SVG_START}, ALWAYS),
          ("chart_dash", ["--chart", "-", "a.csv", "--out", "plots.csv"],
           {"-": SVG_START, "plots.csv": GOLDEN_PLOTS}, ALWAYS),
          ("chart_dev_stdout", ["--chart", "/dev/stdout", "a.csv", "--out", "plots.csv"],
           {"-": SVG_START, "plots.csv": GOLDEN_PLOTS}, POSIX),
          ("chart_word_is_an_input", ["--chart", "a.csv", "--out", "plots.csv"],
           {"plots.csv": GOLDEN_PLOTS, "plots.svg": SVG_START, "a.csv": Path(GOLDEN)}, ALWAYS),
          ("live_count", ["--live", "5", "a.csv"], {"-": GOLDEN_PLOTS}, ALWAYS),
          ("live_word_is_an_input", ["--live", "a.csv"], {"-": GOLDEN_PLOTS}, ALWAYS))),
    # A word passed over that names no file was meant as the value: say so.
    *(Case(f"optional_value_{name}", prepare=golden_copies("a.csv"), args=args, exit=2, stderr=pattern)
      for name, args, pattern in (
          ("chart_word_not_a_file", ["a.csv", "--chart", "x.png"],
           r"^wvad: x\.png: no such input file; --chart takes the next word as the chart's name only when it ends in "
           r"\.svg, names a device or FIFO, or is '-' \(--chart=x\.png takes any name\)\n\Z"),
          ("page_word_not_a_file", ["a.csv", "--html", "page.xhtml"],
           r"^wvad: page\.xhtml: no such input file; --html takes the next word as the page's name only when it ends "
           r"in \.html or \.htm, [^\n]*\(--html=page\.xhtml takes any name\)\n\Z"),
          ("live_word_not_a_count", ["--live", "fast", "a.csv"],
           r"^wvad: fast: no such input file; --live takes the next word as the ticks per bar only when it is a "
           r"number\n\Z"))),
    # No output is one of the run's inputs, by the same name or another.
    *(Case(f"never_an_input_{name}", prepare=golden_and_its_links, args=args, exit=2, stderr=pattern,
           check=outputs_hold({"in.csv": Path(GOLDEN)}))
      for name, args, pattern in (
          ("same_name", ["in.csv", "-o", "in.csv"],
           r"^wvad: in\.csv: is also an input \(in\.csv\); the output would replace it\n\Z"),
          ("spelled_otherwise", ["in.csv", "-o", "./in.csv"], r"^wvad: \./in\.csv: is also an input \(in\.csv\)"),
          ("hard_link", ["in.csv", "-o", "hard.csv"], r"^wvad: hard\.csv: is also an input \(in\.csv\)"),
          ("symbolic_link", ["in.csv", "-o", "sym.csv"], r"^wvad: sym\.csv: is also an input \(in\.csv\)"),
          ("page", ["sym.csv", "--html=hard.csv"], r"^wvad: hard\.csv: is also an input \(sym\.csv\)"))),
    # File names shown escaped: in messages of the reader, of the outputs and
    # of the plan, and in the chart, the page and the report.
    Case("names_escaped_in_a_reader_message", prepare=lambda run: shutil.copyfile(bad("bad-number.csv"),
                                                                                  run.work / TERMINAL_NAME),
         args=[TERMINAL_NAME], exit=2, stderr=rf"^wvad: {re.escape(TERMINAL_NAME_SHOWN)}:\d+: ",
         check=lambda run: nothing_raw(run.result.stderr if run.result else b"", "standard error"), when=POSIX),
    Case("names_escaped_in_an_output_message", prepare=golden_copies("a.csv"),
         args=["a.csv", "--out", "no\x1b[2J/out.csv"], exit=2,
         stderr=r"^wvad: no\\x1b\[2J/out\.csv: cannot write: the folder no\\x1b\[2J does not exist\n\Z",
         when=POSIX),
    Case("names_escaped_when_an_output_is_an_input", prepare=golden_copies(BACKWARDS_NAME),
         args=[BACKWARDS_NAME, "--out", BACKWARDS_NAME], exit=2, env=UTF8,
         stderr=rf"^wvad: {re.escape(BACKWARDS_NAME_SHOWN)}: is also an input \({re.escape(BACKWARDS_NAME_SHOWN)}\)",
         check=lambda run: nothing_raw(run.result.stderr if run.result else b"", "standard error")),
    Case("names_escaped_in_the_chart_page_and_report",
         prepare=golden_copies(f"in/{TERMINAL_NAME}", f"in/{BACKWARDS_NAME}"),
         args=["--html", "--chart", "--out-dir", "out", "in"], check=names_escaped_in_outputs, when=POSIX | PAGE),

    # What is refused before anything is written, on every platform.
    Case("two_outputs_one_file", args=[GOLDEN, "--out", "x.svg", "--chart", "x.svg"], exit=2,
         stderr=r"x\.svg: two outputs"),
    Case("chart_not_svg", args=[GOLDEN, "--chart=x.png"], exit=2, stderr=r"--chart x\.png: [^\n]*ending in \.svg"),
    Case("folder_without_out_dir", args=[str(DATA)], exit=2, stderr="is a directory; give --out-dir"),
    Case("many_one_bad_nothing_left", args=["--jobs", "2", "--chart", "--out-dir", "{work}/out", GOLDEN, SEMICOLON,
                                            bad("high-below-low.csv"), SAMPLE], exit=2,
         stderr=r"high-below-low\.csv:2:", labels=("concurrency",)),
    # Written where asked: standard output for "-", NAME.svg beside each output.
    Case("out_dash", args=[GOLDEN, "--out", "-"], stdout=GOLDEN_PLOTS),
    Case("chart_beside_each_output", args=["--chart", "--out-dir", "{work}/out", *TWO_INPUTS],
         check=svg_complete("out/golden-bars-semicolon.svg"), labels=("concurrency",)),
    Case("folder_as_input", runs=[["--out-dir", "{work}/out", str(DATA)], [GOLDEN]],
         outputs=["out/golden-bars.wvad.csv", "-"]),
    # Targets of every kind, failures at every point and interrupts, through
    # child processes (output_cases.py): POSIX only.
    outputs_case(outputs.fails_at_a_folder_standing_at_a_later_target),
    outputs_case(outputs.fails_at_a_chart_target_that_is_a_folder),
    outputs_case(outputs.fails_at_a_full_standard_output),
    outputs_case(outputs.fails_at_a_missing_folder),
    outputs_case(outputs.fails_at_a_read_only_target),
    outputs_case(outputs.fails_at_one_input_of_many, labels=("concurrency",)),
    outputs_case(outputs.fails_at_one_input_of_many_in_a_new_folder),
    outputs_case(outputs.fails_at_the_file_size_limit),
    outputs_case(outputs.fails_when_standard_error_cannot_be_written),
    outputs_case(outputs.help_and_version_fail_on_a_full_stream),
    outputs_case(outputs.a_closed_pipe_removes_the_temporary_files),
    outputs_case(outputs.interrupt_removes_everything, labels=("concurrency",)),
    outputs_case(outputs.terminate_removes_everything),
    outputs_case(outputs.hangup_removes_everything),
    outputs_case(outputs.a_replaced_file_keeps_its_permission_bits),
    outputs_case(outputs.a_replaced_file_keeps_its_owner_and_group),
    outputs_case(outputs.temporaries_are_private_until_complete),
    outputs_case(outputs.a_replaced_file_keeps_its_access_control_list),
    outputs_case(outputs.a_new_output_gets_what_a_plain_create_gets),
    outputs_case(outputs.a_file_system_without_access_lists_keeps_the_mode),
    outputs_case(outputs.a_link_is_followed_to_the_file_it_names),
    outputs_case(outputs.a_link_planted_in_a_shared_folder_is_not_followed),
    outputs_case(outputs.a_fifo_is_written_in_place),
    outputs_case(outputs.a_device_is_written_in_place),
    outputs_case(outputs.a_fifo_that_became_a_file_while_the_run_went_on_is_left_alone),
    outputs_case(outputs.a_regular_file_under_dev_gets_a_temporary_file),
    outputs_case(outputs.a_file_that_appears_while_the_run_goes_on_is_left_alone),
    outputs_case(outputs.a_full_tmpfs_under_dev_keeps_the_file_it_would_replace),
    outputs_case(outputs.a_hard_linked_target_is_replaced_under_its_name_alone),
    outputs_case(outputs.a_killed_runs_leftovers_are_reclaimed_by_the_next),
    outputs_case(outputs.more_outputs_than_open_files_allowed, labels=("concurrency",)),
    outputs_case(outputs.dev_stdout_is_standard_output),
    outputs_case(outputs.out_dash_is_standard_output),
    outputs_case(outputs.a_long_target_name_works),
    outputs_case(outputs.two_outputs_on_one_file_are_refused),
    outputs_case(outputs.the_file_behind_standard_input_is_refused),
    outputs_case(outputs.standard_output_into_an_input_is_refused),
    outputs_case(outputs.a_chart_name_must_end_in_svg),
    outputs_case(outputs.a_folder_means_its_csv_files_in_name_order),
    outputs_case(outputs.threads_that_cannot_start_leave_the_work_to_the_others),
    outputs_case(outputs.progress_shows_on_a_terminal),
    outputs_case(outputs.no_progress_without_a_terminal),
    outputs_case(outputs.a_folder_swapped_for_a_link_changes_nothing_the_run_does),
    outputs_case(outputs.a_failed_run_leaves_another_runs_files, labels=("concurrency",)),
    outputs_case(outputs.a_kill_at_each_step_of_the_commit_is_finished_by_the_next_run),
    outputs_case(outputs.a_killed_runs_unheld_temporaries_are_removed_by_the_next),
    outputs_case(outputs.a_kill_across_folders_is_finished_as_one_set),
    outputs_case(outputs.random_kills_leave_the_old_set_or_the_new),
    outputs_case(outputs.a_signal_in_the_commit_takes_it_back),
    outputs_case(outputs.an_unprivileged_run_refuses_what_it_could_not_undo),
    outputs_case(outputs.messages_name_what_the_target_is),
    outputs_case(outputs.documented_targets_keep_working),

    # The program as a person meets it once installed: file names in any script,
    # and on Windows letter case, a module loaded from another folder with the
    # DLLs it needs beside it, and a missing one named.
    Case("unicode_names", procedure=unicode_names, env=UTF8),
    Case("paths_beyond_260_characters", procedure=paths_beyond_260_characters, when=WINDOWS),
    Case("the_commit_takes_back_only_its_own_files", procedure=the_commit_takes_back_only_its_own_files,
         when=WINDOWS),
    Case("ctrl_c_in_the_commit_takes_it_back", procedure=ctrl_c_in_the_commit_takes_it_back, when=WINDOWS),
    Case("a_kill_in_the_commit_on_windows_is_finished_by_the_next_run",
         procedure=a_kill_in_the_commit_on_windows_is_finished_by_the_next_run, when=WINDOWS),
    Case("a_kill_across_folders_on_windows_is_finished_as_one_set",
         procedure=a_kill_across_folders_on_windows_is_finished_as_one_set, env=UTF8, when=WINDOWS),
    # A Windows console: text in any code page, and the start from Explorer.
    Case("console_text_in_code_page_437", procedure=console_text_in_code_page_437, when=WINE),
    Case("short_help_in_a_console_of_its_own", procedure=short_help_in_a_console_of_its_own, when=WINE),
    Case("standard_output_into_an_input_under_cmd", procedure=standard_output_into_an_input_under_cmd, when=WINE),
    # One file on a case-blind file system: refused as on Linux for equal names.
    Case("error_same_output_name_in_other_case", args=["--out-dir", "{work}", GOLDEN, str(DATA / "GOLDEN-Bars.csv")],
         exit=2, stderr=r"both write GOLDEN-Bars\.wvad\.csv", when=WINDOWS),
    # The system's message names the file and has no insert left unfilled.
    Case("error_not_a_module_message", args=["--module", GOLDEN, GOLDEN, "--out", "out.csv"], exit=2,
         stderr=r"^wvad: cannot load module [^\n%]*golden-bars\.csv: [^%]*golden-bars\.csv[^%]*\Z", when=WINDOWS),
    # The module and its DLLs in a folder of their own, away from wvad.exe.
    Case("module_elsewhere", prepare=copy_built("module elsewhere/другая папка", "module", "SysFuncs"),
         args=["--module", "{work}/module elsewhere/другая папка/wvad.dll", GOLDEN], stdout=GOLDEN_PLOTS,
         env=UTF8, when=WINDOWS),
    # A DLL that wvad.exe does not load itself: found beside the module that
    # needs it (loaded: it has no Execute, which only a loaded module can
    # tell), and named when it is missing.
    Case("dependency_beside_module", prepare=copy_built("dlls together", "release_needs_helper", "release_helper"),
         args=["--module", "{work}/dlls together/release_needs_helper.dll", GOLDEN, "--out", "out.csv"], exit=2,
         stderr=r"^wvad: module [^\n]*release_needs_helper\.dll has no Execute", when=WINDOWS),
    Case("dependency_missing", prepare=copy_built("dll alone", "release_needs_helper"),
         args=["--module", "{work}/dll alone/release_needs_helper.dll", GOLDEN, "--out", "out.csv"], exit=2,
         stderr=r"^wvad: cannot load module [^\n]*release_needs_helper\.dll: a DLL it needs is missing: "
                r"release_helper\.dll", when=WINDOWS),

    # A cross build's program against the native build's, byte for byte, on the
    # bundled sample, batch and live.
    Case("same_as_native_sample", args=["--sample"], native=True, when=NATIVE_PROGRAM),
    Case("same_as_native_sample_live", args=["--sample", "--live"], native=True, when=NATIVE_PROGRAM),
]


# --- the runner ------------------------------------------------------------

def empty_folder(folder: Path) -> None:
    """Makes `folder` anew and empty, whatever a case left in it (read-only folders too)."""
    if folder.exists() or folder.is_symlink():
        if folder.is_dir() and not folder.is_symlink():
            folder.chmod(0o700)
            for root, dirs, _ in os.walk(folder):
                for name in dirs:
                    path = os.path.join(root, name)
                    if not os.path.islink(path):
                        os.chmod(path, 0o700)
            shutil.rmtree(folder)
        else:
            folder.unlink()
    folder.mkdir(parents=True)


def conditions(options: argparse.Namespace) -> frozenset[str]:
    """What this build is, in the words of the rows' when."""
    have = {"windows" if options.windows else "posix", "emulated" if options.emulator else "unemulated"}
    if options.emulator and options.native:
        have.add("native_program")
    if options.emulator and Path(options.emulator[0]).name == "wine":
        have.add("wine")
    if options.page_library:
        have.add("page")
    if options.node and options.chromium:
        have.add("browser")
    if options.page_kernel:
        have.add("kernel")
    return frozenset(have)


def listed(case: Case) -> str:
    """A row as CMake reads it: the name, then tab-separated PROPERTY=value (lists joined by ',')."""
    properties = ["SKIP_RETURN_CODE=77"]
    if case.labels:
        properties.append("LABELS=" + ",".join(case.labels))
    if case.timeout:
        properties.append(f"TIMEOUT={case.timeout}")
    return "\t".join([case.name, *properties])


def parse_options(argv: Sequence[str]) -> argparse.Namespace:
    """The command line."""
    parser = argparse.ArgumentParser(description=(__doc__ or "").splitlines()[0])
    parser.add_argument("--list", action="store_true",
                        help="print the cases that apply, one a line, with their ctest properties")
    parser.add_argument("--wvad", help="the program")
    parser.add_argument("--emulator", action="append", default=[], help="what runs the program (one argument each)")
    parser.add_argument("--native", help="the native build's program, for a cross build's comparison")
    parser.add_argument("--work", type=Path, help="the folder under which each case has its own")
    parser.add_argument("--built", action="append", default=[], metavar="NAME=PATH", help="a built file the cases use")
    parser.add_argument("--windows", action="store_true", help="the program is a Windows program")
    parser.add_argument("--page-library", action="store_true",
                        help="the page's library is installed beside the program")
    parser.add_argument("--page-kernel", action="store_true",
                        help="the page embeds the kernel that evaluates other lengths")
    parser.add_argument("--node", help="node, for the page's browser test and its bars")
    parser.add_argument("--chromium", help="Chromium, for the page's browser test")
    parser.add_argument("case", nargs="?")
    return parser.parse_args(argv)


def main(argv: Sequence[str]) -> int:
    """Lists the cases, or runs one; 0 if it passed, 1 if not, 77 if skipped."""
    options = parse_options(argv)
    have = conditions(options)
    names = [case.name for case in CASES]
    repeated = {name for name in names if names.count(name) > 1}
    if repeated:
        sys.exit(f"cases.py: cases named twice: {sorted(repeated)}")
    if options.list:
        print("\n".join(listed(case) for case in CASES if case.when <= have))
        return 0
    if not options.case or not options.wvad or not options.work:
        sys.exit("cases.py: give --wvad, --work and a case (or --list)")
    case = next((c for c in CASES if c.name == options.case), None)
    if case is None:
        sys.exit(f"cases.py: no case {options.case!r}")
    if not case.when <= have:
        print(f"skipped: the case needs {sorted(case.when - have)}")
        return SKIPPED
    built = dict(entry.split("=", 1) for entry in options.built)
    built["wvad"] = options.wvad
    run = Run(case=case, wvad=options.wvad, emulator=options.emulator, work=options.work / case.name, built=built,
              native=options.native, node=options.node, chromium=options.chromium)
    empty_folder(run.work)
    try:
        perform(run)
    except outputs.Skip as reason:
        print(f"skipped: {reason}")
        return SKIPPED
    except (Failure, AssertionError) as failure:
        print(f"wvad.{case.name}: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
