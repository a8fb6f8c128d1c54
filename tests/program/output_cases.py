"""The outputs of a wvad run against every kind of target, failure and
interrupt: afterwards each target is as the run promises (all written, or
all as before) and no temporary file is left anywhere.

Cases written as code, POSIX only: each function is a row of the table in
cases.py (outputs_case), which runs it with Env set to the program, the test
data and the case's own empty folder.
"""
from __future__ import annotations

import contextlib
import ctypes
import errno
import fcntl
import grp
import os
import pty
import pwd
import random
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from typing import Callable, Iterator, Optional


class Env:
    """Where the program, its data and the case's scratch folder are."""

    wvad: str = ""
    data: Path = Path()
    work: Path = Path()


def golden() -> Path:
    """The small golden bar file."""
    return Env.data / "golden-bars.csv"


def golden_plots() -> bytes:
    """The plots that wvad writes for the golden bar file."""
    return (Env.data / "golden-bars.wvad.csv").read_bytes()


def fail(message: str) -> None:
    """Fails the case with `message`."""
    raise AssertionError(message)


def check(condition: bool, message: str) -> None:
    """Fails the case with `message` unless `condition` holds."""
    if not condition:
        fail(message)


def run(*args: str, stdin=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        preexec: Optional[Callable[[], None]] = None, env: Optional[dict[str, str]] = None,
        timeout: float = 60) -> subprocess.CompletedProcess:
    """Runs wvad in the work folder."""
    return subprocess.run([Env.wvad, *args], cwd=Env.work, stdin=stdin, stdout=stdout, stderr=stderr,
                          preexec_fn=preexec, env=env, timeout=timeout)


def text(stream: Optional[bytes]) -> str:
    """Captured bytes as text, for a message."""
    return (stream or b"").decode("utf-8", "replace")


def expect_exit(result: subprocess.CompletedProcess, code: int, stderr_has: str = "") -> None:
    """The run exited `code` and its standard error holds `stderr_has`."""
    err = text(result.stderr)
    check(result.returncode == code, f"exit {result.returncode}, expected {code}; stderr: {err}")
    check(stderr_has in err, f"stderr lacks {stderr_has!r}: {err}")


def temporaries(*folders: Path) -> list[Path]:
    """The temporary files that wvad leaves if it fails to clean up: locked
    (.part) or not (.tmp), a replaced file's second name (.old) and the
    commit's journal."""
    found: list[Path] = []
    for folder in folders:
        if folder.exists():
            found += [p for p in folder.rglob(".wvad-*") if p.name.endswith((".part", ".tmp", ".old", ".journal"))]
    return found


def no_temporaries(*folders: Path) -> None:
    """No temporary file of wvad is left in the work folder or `folders`."""
    left = temporaries(Env.work, *folders)
    check(not left, f"temporary files left: {left}")


def tree(folder: Path) -> dict[str, str]:
    """What a folder holds: each entry's kind and content (or target)."""
    entries: dict[str, str] = {}
    for path in sorted(folder.rglob("*")):
        key = str(path.relative_to(folder))
        if path.is_symlink():
            entries[key] = "link " + os.readlink(path)
        elif path.is_dir():
            entries[key] = "folder"
        elif path.is_file():
            entries[key] = f"file {oct(path.stat().st_mode & 0o7777)} " + path.read_bytes().decode("latin-1")
        else:
            entries[key] = "other"
    return entries


def unchanged_by(action: Callable[[], None]) -> None:
    """Runs `action` and checks that the work folder is as it was."""
    before = tree(Env.work)
    action()
    after = tree(Env.work)
    check(after == before, f"the run changed the folder:\nbefore {sorted(before)}\nafter  {sorted(after)}")
    no_temporaries()


def copy_golden(*names: str) -> None:
    """Copies the golden bar file to each of `names` in the work folder."""
    for name in names:
        target = Env.work / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(golden(), target)


def is_root() -> bool:
    """Whether the case runs as root, whom permissions do not stop."""
    return os.geteuid() == 0


@contextlib.contextmanager
def dev_stdout_kept() -> Iterator[None]:
    """Puts /dev/stdout back if a faulty run replaced it (as root it can),
    so that one failure does not break the machine for every later test."""
    try:
        yield
    finally:
        if not os.path.islink("/dev/stdout"):
            os.remove("/dev/stdout")
            os.symlink("/proc/self/fd/1", "/dev/stdout")
            fail("/dev/stdout was replaced (and has been put back)")


# --- failure at each point: every target left as it was --------------------

def fails_at_a_folder_standing_at_a_later_target() -> None:
    copy_golden("g.csv", "h.csv")
    (Env.work / "out" / "h.wvad.csv").mkdir(parents=True)
    unchanged_by(lambda: expect_exit(run("--out-dir", "out", "g.csv", "h.csv"), 2,
                                     "out/h.wvad.csv: is a directory"))


def fails_at_a_chart_target_that_is_a_folder() -> None:
    copy_golden("g.csv")
    (Env.work / "somedir.svg").mkdir()
    (Env.work / "somedir").mkdir()
    unchanged_by(lambda: expect_exit(run("g.csv", "--out", "o.csv", "--chart", "somedir.svg"), 2,
                                     "somedir.svg: is a directory"))
    unchanged_by(lambda: expect_exit(run("g.csv", "--out", "o.csv", "--chart", "somedir"), 2,
                                     "somedir: is a directory"))


def fails_at_a_full_standard_output() -> None:
    copy_golden("g.csv")
    with open("/dev/full", "wb") as full:
        unchanged_by(lambda: expect_exit(run("g.csv", "--chart", "c.svg", stdout=full), 2,
                                         "cannot write standard output"))


def fails_at_a_missing_folder() -> None:
    copy_golden("g.csv")
    unchanged_by(lambda: expect_exit(run("g.csv", "--chart", "c.svg", "--out", "nowhere/o.csv"), 2,
                                     "the folder nowhere does not exist"))


def fails_at_a_read_only_target() -> None:
    copy_golden("g.csv")
    kept = Env.work / "o.csv"
    kept.write_text("keep")
    kept.chmod(0o444)
    unchanged_by(lambda: expect_exit(run("g.csv", "--chart", "c.svg", "--out", "o.csv"), 2,
                                     "o.csv: is read-only"))


def fails_at_one_input_of_many() -> None:
    names = [f"in/{n:02}.csv" for n in range(12)]
    copy_golden(*names)
    shutil.copy(Env.data / "bad" / "bad-number.csv", Env.work / "in" / "07.csv")
    (Env.work / "out").mkdir()
    (Env.work / "out" / "03.wvad.csv").write_text("keep")
    unchanged_by(lambda: expect_exit(run("--jobs", "3", "--out-dir", "out", "--chart", "in"), 2,
                                     "07.csv:3: High: not a number"))


def fails_at_one_input_of_many_in_a_new_folder() -> None:
    copy_golden("a.csv", "c.csv")
    shutil.copy(Env.data / "bad" / "bad-number.csv", Env.work / "b.csv")
    unchanged_by(lambda: expect_exit(run("--out-dir", "made/out", "a.csv", "b.csv", "c.csv"), 2,
                                     "b.csv:3: High"))
    check(not (Env.work / "made").exists(), "the folders made for the outputs were left")


def limit_file_size() -> None:
    """Limits the files that the child may write to 4096 bytes."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


def fails_at_the_file_size_limit() -> None:
    shutil.copy(Env.data.parent.parent.parent / "data" / "sample-daily.csv", Env.work / "s.csv")
    unchanged_by(lambda: expect_exit(run("s.csv", "--out", "o.csv", preexec=limit_file_size), 2,
                                     "cannot write o.csv: File too large"))


def fails_when_standard_error_cannot_be_written() -> None:
    copy_golden("g.csv")
    with open("/dev/full", "wb") as full:
        for message in (["--verbose"], ["--sum", "0.5"]):  # the account of the run, a warning
            unchanged_by(lambda: check(run(*message, "g.csv", "--out", "o.csv", stderr=full).returncode == 2,
                                       f"a run whose messages ({message}) were lost did not fail"))


def help_and_version_fail_on_a_full_stream() -> None:
    with open("/dev/full", "wb") as full:
        for option in ("--help", "--version"):
            result = run(option, stdout=full)
            check(result.returncode != 0, f"{option} > /dev/full exited 0")


def a_closed_pipe_removes_the_temporary_files() -> None:
    copy_golden("g.csv")
    read_end, write_end = os.pipe()
    os.close(read_end)
    with os.fdopen(write_end, "wb") as closed:
        unchanged_by(lambda: expect_exit(run("g.csv", "--chart", "c.svg", stdout=closed), 128 + signal.SIGPIPE))


# --- interrupts, through a child process -----------------------------------

def wait_for(condition: Callable[[], bool], what: str, seconds: float = 30) -> None:
    """Waits until `condition` holds, failing after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            fail(f"timed out waiting for {what}")
        time.sleep(0.02)


def feed_fifo(path: Path, data: bytes) -> None:
    """Writes `data` into the FIFO at `path` (waiting for its reader)."""
    with open(path, "wb") as fifo:
        fifo.write(data)


def interrupted(signal_number: int) -> None:
    """A run stopped while its first output waits in a temporary file and
    the next input (a FIFO) has not arrived."""
    copy_golden("g.csv")
    os.mkfifo(Env.work / "slow.csv")
    (Env.work / "kept").mkdir()
    (Env.work / "kept" / "g.wvad.csv").write_text("keep")
    before = tree(Env.work)
    for out in ("kept", "made/out"):
        process = subprocess.Popen([Env.wvad, "--jobs", "1", "--out-dir", out, "--chart", "g.csv", "slow.csv"],
                                   cwd=Env.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wait_for(lambda: len(temporaries(Env.work / out)) == 2, "the first input's temporary files")
        process.send_signal(signal_number)
        _, err = process.communicate(timeout=30)
        check(process.returncode == 128 + signal_number,
              f"exit {process.returncode}, expected {128 + signal_number}: {text(err)}")
        check(tree(Env.work) == before, f"an interrupted run into {out} left {sorted(tree(Env.work))}")
        no_temporaries()


def interrupt_removes_everything() -> None:
    interrupted(signal.SIGINT)


def terminate_removes_everything() -> None:
    interrupted(signal.SIGTERM)


def hangup_removes_everything() -> None:
    interrupted(signal.SIGHUP)


# --- each kind of target ---------------------------------------------------

def a_replaced_file_keeps_its_permission_bits() -> None:
    copy_golden("g.csv")
    target = Env.work / "o.csv"
    target.write_text("old")
    target.chmod(0o640)
    expect_exit(run("g.csv", "--out", "o.csv"), 0)
    check(target.read_bytes() == golden_plots(), "o.csv does not hold the plots")
    check(stat.S_IMODE(target.stat().st_mode) == 0o640, f"mode {oct(target.stat().st_mode)}")
    no_temporaries()


def temporaries_are_private_until_complete() -> None:
    """While a FIFO input holds the run, the first input's temporary files
    are readable by their owner alone; once complete, a replaced file has
    its old mode and a new one what the umask gives."""
    copy_golden("g.csv")
    os.mkfifo(Env.work / "slow.csv")
    (Env.work / "out").mkdir()
    replaced = Env.work / "out" / "g.wvad.csv"
    replaced.write_text("old")
    replaced.chmod(0o644)
    old_mask = os.umask(0o027)
    try:
        process = subprocess.Popen([Env.wvad, "--jobs", "1", "--out-dir", "out", "--chart", "g.csv", "slow.csv"],
                                   cwd=Env.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    finally:
        os.umask(old_mask)
    wait_for(lambda: len(temporaries(Env.work / "out")) == 2, "the first input's temporary files")
    modes = {p.name: stat.S_IMODE(p.stat().st_mode) for p in temporaries(Env.work / "out")}
    feed_fifo(Env.work / "slow.csv", golden().read_bytes())
    _, err = process.communicate(timeout=30)
    check(process.returncode == 0, f"exit {process.returncode}: {text(err)}")
    check(all(mode == 0o600 for mode in modes.values()), f"temporary files open to others: {modes}")
    check(stat.S_IMODE(replaced.stat().st_mode) == 0o644, f"replaced file's mode {oct(replaced.stat().st_mode)}")
    made = Env.work / "out" / "g.svg"
    check(stat.S_IMODE(made.stat().st_mode) == 0o640, f"new file's mode {oct(made.stat().st_mode)}, umask 027")
    no_temporaries()


def a_replaced_file_keeps_its_owner_and_group() -> None:
    """As root, a file of another user and group stays theirs when replaced."""
    if not is_root():
        raise Skip("only root can give a file to another user")
    copy_golden("g.csv")
    target = Env.work / "o.csv"
    target.write_text("old")
    user, group = pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid
    os.chown(target, user, group)
    target.chmod(0o640)
    expect_exit(run("g.csv", "--out", "o.csv"), 0)
    info = target.stat()
    check(target.read_bytes() == golden_plots(), "o.csv does not hold the plots")
    check((info.st_uid, info.st_gid) == (user, group), f"owner {info.st_uid}:{info.st_gid}, expected {user}:{group}")
    check(stat.S_IMODE(info.st_mode) == 0o640, f"mode {oct(info.st_mode)}")
    no_temporaries()


def access_lists(path: Path) -> str:
    """A file's access-control lists as getfacl shows them, ids as numbers."""
    return subprocess.run(["getfacl", "--omit-header", "--numeric", "--absolute-names", str(path)],
                          check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout


def set_access_list(path: Path, *options: str) -> None:
    """Runs setfacl with `options` on `path`; skips the case where the
    system or its file system has no access-control lists."""
    try:
        result = subprocess.run(["setfacl", *options, str(path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
    except FileNotFoundError:
        raise Skip("no setfacl here")
    if result.returncode != 0:
        raise Skip(f"no access-control lists here: {result.stderr.strip()}")


# The folder's default list ("" for none) and the replaced file's own list.
REPLACED_LISTS = [
    # The mode's group bits are the mask (rw-), wider than the group's entry.
    ("", "user::rw-,user:nobody:rw-,group::r--,mask::rw-,other::r--"),
    # A mask narrower than the group's entry.
    ("", "user::rw-,group::rw-,group:nogroup:r--,mask::r--,other::---"),
    # A file without a list of its own, in a folder whose default list gives
    # more: the new file must not keep what the folder gave the temporary.
    ("user::rwx,user:nobody:rwx,group::rwx,other::rwx", "user::rw-,group::r--,other::---"),
]


def a_replaced_file_keeps_its_access_control_list() -> None:
    copy_golden("g.csv")
    for number, (default, own) in enumerate(REPLACED_LISTS):
        folder = Env.work / f"lists{number}"
        folder.mkdir()
        if default:
            set_access_list(folder, "-d", "--set", default)
        target = folder / "o.csv"
        target.write_text("old")
        set_access_list(target, "--set", own)
        before = access_lists(target)
        result = run("g.csv", "--out", str(target))
        expect_exit(result, 0)
        check("note" not in text(result.stderr), f"{own}: a note: {text(result.stderr)}")
        check(target.read_bytes() == golden_plots(), f"{own}: o.csv does not hold the plots")
        after = access_lists(target)
        check(after == before, f"default {default!r}: the list was\n{before}now\n{after}")
    no_temporaries()


# The umask of the run and its folder's default list (None for none).
PLAIN_CREATES = [
    (0o027, None),
    # The default list masked as for a file asked for with 0666, not 0600.
    (0o022, "user::rwx,user:nobody:rwx,group::r-x,mask::rwx,other::r--"),
    (0o022, "user::rw-,group:nogroup:rw-,group::---,mask::r--,other::---"),
    # A default list sets the umask aside.
    (0o077, "user::rwx,group::rwx,other::rwx"),
]


def a_new_output_gets_what_a_plain_create_gets() -> None:
    """Each new output has the list and mode of a file made there with
    open(O_CREAT, 0666) under the same umask."""
    copy_golden("g.csv")
    for number, (mask, default) in enumerate(PLAIN_CREATES):
        folder = Env.work / f"made{number}"
        folder.mkdir()
        if default:
            set_access_list(folder, "-d", "--set", default)
        old_mask = os.umask(mask)
        try:
            os.close(os.open(folder / "plain", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666))
            result = run("g.csv", "--out", str(folder / "new.csv"), "--chart", str(folder / "new.svg"))
        finally:
            os.umask(old_mask)
        expect_exit(result, 0)
        plain = access_lists(folder / "plain")
        for name in ("new.csv", "new.svg"):
            made = access_lists(folder / name)
            check(made == plain, f"umask {mask:03o}, default {default}: {name} has\n{made}a plain create\n{plain}")
    no_temporaries()


def a_file_system_without_access_lists_keeps_the_mode() -> None:
    """On a ramfs (no access-control lists) in a mount namespace of its own,
    a replaced file keeps its mode, a new one gets the umask's, no note."""
    copy_golden("g.csv")
    (Env.work / "ramfs").mkdir()
    script = f"""
        mount -t ramfs wvad-test ramfs || exit 99
        cp g.csv ramfs/g.csv && printf old > ramfs/o.csv && chmod 0640 ramfs/o.csv
        umask 027
        {Env.wvad} ramfs/g.csv --out ramfs/o.csv --chart ramfs/n.svg; echo "run: $?"
        stat -c '%n %a' ramfs/o.csv ramfs/n.svg
        cmp -s ramfs/o.csv {golden().with_suffix('.wvad.csv')} && echo replaced
    """
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if not is_root():
        namespace[1:1] = ["--user", "--map-root-user"]
    try:
        result = subprocess.run([*namespace, "sh", "-c", script], cwd=Env.work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
    except FileNotFoundError:
        raise Skip("no unshare here to make a mount namespace")
    if result.returncode == 99 or b"run:" not in result.stdout:
        raise Skip(f"no mount namespace with a ramfs here: {text(result.stderr).strip()}")
    out = text(result.stdout)
    for line in ("run: 0", "ramfs/o.csv 640", "ramfs/n.svg 640", "replaced"):
        check(line in out.splitlines(), f"lacks {line!r}: {out}; stderr: {text(result.stderr)}")
    check("note" not in text(result.stderr), f"a note: {text(result.stderr)}")


def a_link_is_followed_to_the_file_it_names() -> None:
    copy_golden("g.csv")
    (Env.work / "real").mkdir()
    (Env.work / "real" / "o.csv").write_text("old")
    (Env.work / "link.csv").symlink_to("real/o.csv")
    (Env.work / "dangling.svg").symlink_to("real/c.svg")
    expect_exit(run("g.csv", "--out", "link.csv", "--chart", "dangling.svg"), 0)
    check((Env.work / "link.csv").is_symlink() and (Env.work / "dangling.svg").is_symlink(),
          "a link was replaced")
    check((Env.work / "real" / "o.csv").read_bytes() == golden_plots(), "the linked file does not hold the plots")
    check((Env.work / "real" / "c.svg").read_bytes().startswith(b"<svg") or
          b"<svg" in (Env.work / "real" / "c.svg").read_bytes(), "the chart is not behind the dangling link")
    no_temporaries()


def a_fifo_is_written_in_place() -> None:
    copy_golden("g.csv")
    fifo = Env.work / "plots.fifo"
    os.mkfifo(fifo)
    received: list[bytes] = []
    reader = threading.Thread(target=lambda: received.append(fifo.read_bytes()))
    reader.start()
    expect_exit(run("g.csv", "--out", str(fifo)), 0)
    reader.join(30)
    check(received == [golden_plots()], "the FIFO did not receive the plots")
    check(stat.S_ISFIFO(fifo.stat().st_mode), "the FIFO was replaced")
    no_temporaries()


def a_fifo_that_became_a_file_while_the_run_went_on_is_left_alone() -> None:
    """A target that was a FIFO when the run began and is a regular file when
    it commits is someone's file now: neither emptied nor written in place."""
    copy_golden("g.csv")
    (Env.work / "out").mkdir()
    os.mkfifo(Env.work / "out" / "slow.wvad.csv")
    process = held_by_a_fifo("out", "slow.csv")
    (Env.work / "out" / "slow.wvad.csv").unlink()
    (Env.work / "out" / "slow.wvad.csv").write_text("someone's")
    feed_fifo(Env.work / "slow.csv", golden().read_bytes())
    _, err = process.communicate(timeout=30)
    check(process.returncode == 2, f"exit {process.returncode}: {text(err)}")
    check("slow.wvad.csv: it is a regular file now" in text(err), f"message: {text(err)}")
    check((Env.work / "out" / "slow.wvad.csv").read_text() == "someone's", "the file was written")
    check(not (Env.work / "out" / "g.wvad.csv").exists(), "the run's other output was kept")
    no_temporaries()


def a_device_is_written_in_place() -> None:
    copy_golden("g.csv")
    if not is_root():  # root could replace them: it gets devices of its own
        expect_exit(run("g.csv", "--out", "/dev/null", "--chart", "/dev/zero"), 0)
        return
    os.mknod(Env.work / "null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    os.mknod(Env.work / "zero", 0o666 | stat.S_IFCHR, os.makedev(1, 5))
    expect_exit(run("g.csv", "--out", "null", "--chart", "zero"), 0)
    for name in ("null", "zero"):
        check(stat.S_ISCHR((Env.work / name).stat().st_mode), f"the device node {name} was replaced")
    no_temporaries()


def a_file_that_appears_while_the_run_goes_on_is_left_alone() -> None:
    """Run A plans two new outputs and waits on a FIFO input; meanwhile run B
    writes A's second target. A fails naming it, leaves B's file as it is
    and takes back its first output."""
    copy_golden("g.csv")
    os.mkfifo(Env.work / "slow.csv")
    (Env.work / "out").mkdir()
    process = subprocess.Popen([Env.wvad, "--jobs", "1", "--out-dir", "out", "g.csv", "slow.csv"], cwd=Env.work,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for(lambda: len(temporaries(Env.work / "out")) == 1, "the first input's temporary file")
    expect_exit(run("g.csv", "--sum", "10", "--out", "out/slow.wvad.csv"), 0)  # run B
    written_by_b = (Env.work / "out" / "slow.wvad.csv").read_bytes()
    feed_fifo(Env.work / "slow.csv", golden().read_bytes())
    _, err = process.communicate(timeout=30)
    check(process.returncode == 2, f"exit {process.returncode}: {text(err)}")
    check("slow.wvad.csv: a file appeared there while the run went on" in text(err), f"message: {text(err)}")
    check((Env.work / "out" / "slow.wvad.csv").read_bytes() == written_by_b, "run B's file was changed")
    check(not (Env.work / "out" / "g.wvad.csv").exists(), "run A's first output was not taken back")
    no_temporaries()


def a_link_planted_in_a_shared_folder_is_not_followed() -> None:
    """As root, a link that another user left in a world-writable sticky
    folder is refused, as the kernel refuses to follow it, and the file it
    names is left alone; the folder's owner's own link is followed."""
    if not is_root():
        raise Skip("only root can plant a link as another user")
    copy_golden("g.csv")
    secret = Env.work / "secret"
    secret.write_text("secret")
    shared = Env.work / "sticky"
    shared.mkdir()
    shared.chmod(0o1777)
    planted = shared / "out.csv"
    planted.symlink_to(secret)
    os.lchown(planted, pwd.getpwnam("nobody").pw_uid, -1)
    expect_exit(run("g.csv", "-o", "sticky/out.csv"), 2, "the link sticky/out.csv belongs to user")
    check(secret.read_text() == "secret", "the file the planted link names was written")
    secrets = Env.work / "secrets"
    secrets.mkdir()
    (shared / "dir").symlink_to(secrets)  # a folder on the way
    os.lchown(shared / "dir", pwd.getpwnam("nobody").pw_uid, -1)
    expect_exit(run("g.csv", "-o", "sticky/dir/out.csv"), 2, "the link sticky/dir belongs to user")
    check(not any(secrets.iterdir()), f"written through the planted folder link: {list(secrets.iterdir())}")
    os.lchown(planted, 0, -1)
    expect_exit(run("g.csv", "-o", "sticky/out.csv"), 0)
    check(secret.read_bytes() == golden_plots(), "root's own link was not followed")
    no_temporaries()


def a_regular_file_under_dev_gets_a_temporary_file() -> None:
    """A file is decided by its type, not its path: under /dev/shm an existing
    file is replaced by rename and a new one is made."""
    shared = Path("/dev/shm")
    if not (shared.is_dir() and os.access(shared, os.W_OK)):
        raise Skip("no writable /dev/shm here")
    copy_golden("g.csv")
    folder = Path(tempfile.mkdtemp(prefix="wvad-cases-", dir=shared))
    try:
        kept = folder / "keep.csv"
        kept.write_text("old")
        before = kept.stat().st_ino
        expect_exit(run("g.csv", "--out", str(kept), "--chart", str(folder / "new.svg")), 0)
        check(kept.read_bytes() == golden_plots(), "the file under /dev/shm does not hold the plots")
        check(kept.stat().st_ino != before, "the file under /dev/shm was written in place, not renamed")
        check((folder / "new.svg").is_file(), "no new file under /dev/shm")
        no_temporaries(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def a_full_tmpfs_under_dev_keeps_the_file_it_would_replace() -> None:
    """In a mount namespace of its own, a private tmpfs at /dev/shm, full: a
    regular file there is replaced by rename like any other, so the failed
    run leaves the old file whole; with room again, it is replaced."""
    if not is_root():
        raise Skip("only root can mount a tmpfs in a mount namespace of its own")
    copy_golden("g.csv")
    script = f"""
        mount -t tmpfs -o size=64k wvad-test /dev/shm || exit 99
        printf old > /dev/shm/keep.csv
        head -c 1048576 /dev/zero > /dev/shm/filler 2>/dev/null
        {Env.wvad} g.csv --out /dev/shm/keep.csv; echo "full: $?"
        echo "kept: $(cat /dev/shm/keep.csv)"; ls -A /dev/shm | grep -c '^[.]wvad-' | sed 's/^/temporaries: /'
        rm /dev/shm/filler
        {Env.wvad} g.csv --out /dev/shm/keep.csv --chart /dev/shm/new.svg; echo "room: $?"
        cmp -s /dev/shm/keep.csv {golden().with_suffix('.wvad.csv')} && echo replaced
        test -f /dev/shm/new.svg && echo made
    """
    try:
        result = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                                cwd=Env.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    except FileNotFoundError:
        raise Skip("no unshare here to make a mount namespace")
    if result.returncode == 99 or b"full:" not in result.stdout:
        raise Skip(f"no mount namespace with a tmpfs here: {text(result.stderr).strip()}")
    out = text(result.stdout)
    for line in ("full: 2", "kept: old", "temporaries: 0", "room: 0", "replaced", "made"):
        check(line in out.splitlines(), f"lacks {line!r}: {out}; stderr: {text(result.stderr)}")
    check("No space left on device" in text(result.stderr), f"stderr: {text(result.stderr)}")


def a_hard_linked_target_is_replaced_under_its_name_alone() -> None:
    """The other names of a replaced file keep the old contents, as a note says."""
    copy_golden("g.csv")
    target = Env.work / "o.csv"
    target.write_text("old")
    os.link(target, Env.work / "other.csv")
    result = run("g.csv", "--out", "o.csv")
    expect_exit(result, 0, "note: o.csv: the file has 1 other name (a hard link), which keeps the old contents")
    check(target.read_bytes() == golden_plots(), "o.csv does not hold the plots")
    check((Env.work / "other.csv").read_text() == "old", "the other name lost the old contents")
    no_temporaries()


def held_by_a_fifo(out: str, fifo: str, *more: str) -> subprocess.Popen:
    """A run into `out` whose second input is a FIFO that nobody feeds yet,
    once its first input's temporary files are made."""
    os.mkfifo(Env.work / fifo)
    before = set(temporaries(Env.work / out))
    process = subprocess.Popen([Env.wvad, "--jobs", "1", "--out-dir", out, *more, "g.csv", fifo],
                               cwd=Env.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for(lambda: len(set(temporaries(Env.work / out)) - before) == 1 + len(more),
             "the first input's temporary files")
    return process


def locked_by_someone(path: Path) -> bool:
    """Whether another process holds the lock of `path`."""
    with open(path, "rb") as file:
        try:
            fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(file, fcntl.LOCK_UN)
        return False


def a_killed_runs_leftovers_are_reclaimed_by_the_next() -> None:
    """Run C is alive, held by a FIFO; run A is killed (SIGKILL: no cleanup)
    while its temporary files wait. Run B into the same folder removes A's
    leftovers with a note, and leaves C's (locked) and a file under the name
    that earlier versions gave (never locked) alone; C then completes."""
    copy_golden("g.csv")
    out = Env.work / "out"
    out.mkdir()
    alive = held_by_a_fifo("out", "slow-c.csv")
    living = temporaries(out)
    check(len(living) == 1 and locked_by_someone(living[0]), f"the live run's temporary file is not locked: {living}")
    killed = held_by_a_fifo("out", "slow-a.csv", "--chart")
    leftovers = [p for p in temporaries(out) if p not in living]
    killed.kill()
    killed.communicate(timeout=30)
    check(all(p.name.endswith(".part") for p in leftovers), f"temporary names: {leftovers}")
    check(not any(locked_by_someone(p) for p in leftovers), "a killed run's lock is still held")
    older = out / ".wvad-0123456789abcdef.tmp"
    older.write_text("an earlier version's")

    result = run("g.csv", "--out", "out/b.csv")  # run B
    expect_exit(result, 0, "note: removed 2 temporary files")
    check("from out that a run stopped before its end left there" in text(result.stderr), text(result.stderr))
    check(not any(p.exists() for p in leftovers), "the killed run's leftovers were kept")
    check(living[0].exists() and older.read_text() == "an earlier version's", "a file not left over was removed")
    again = run("g.csv", "--out", "out/b.csv")
    check("removed" not in text(again.stderr), f"a second note: {text(again.stderr)}")

    feed_fifo(Env.work / "slow-c.csv", golden().read_bytes())
    _, err = alive.communicate(timeout=30)
    check(alive.returncode == 0, f"the live run failed: {text(err)}")
    check((out / "slow-c.wvad.csv").read_bytes() == golden_plots(), "the live run's output is wrong")
    older.unlink()
    no_temporaries(out)


def limit_open_files() -> None:
    """Lets the child hold 200 files open at once, soft and hard."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (200, 200))


def more_outputs_than_open_files_allowed() -> None:
    """A run of more outputs than the open-file limit allows held open at
    once writes every one: beyond what it may hold, under a name that no
    run reclaims, closed when complete."""
    names = [f"in/{n:03}.csv" for n in range(150)]
    copy_golden(*names)
    expect_exit(run("--jobs", "4", "--out-dir", "out", "--chart", "in", preexec=limit_open_files), 0)
    for name in names:
        out = Env.work / "out" / (Path(name).stem + ".wvad.csv")
        check(out.read_bytes() == golden_plots(), f"{out} does not hold the plots")
    no_temporaries()


def dev_stdout_is_standard_output() -> None:
    copy_golden("g.csv")
    captured = Env.work / "captured.csv"
    with open(captured, "wb") as out, dev_stdout_kept():
        identity = os.fstat(out.fileno()).st_ino
        expect_exit(run("g.csv", "--out", "/dev/stdout", stdout=out), 0)
    check(captured.read_bytes() == golden_plots(), "standard output does not hold the plots")
    check(captured.stat().st_ino == identity, "the file behind standard output was replaced")
    no_temporaries()


def out_dash_is_standard_output() -> None:
    copy_golden("g.csv")
    result = run("g.csv", "--out", "-")
    expect_exit(result, 0)
    check(result.stdout == golden_plots(), "--out - did not write standard output")
    check(not (Env.work / "-").exists(), "--out - wrote a file named '-'")


def a_long_target_name_works() -> None:
    copy_golden("g.csv")
    name = "x" * 251 + ".csv"  # the longest a name may be
    expect_exit(run("g.csv", "--out", name, "--chart", "y" * 251 + ".svg"), 0)
    check((Env.work / name).read_bytes() == golden_plots(), "the long-named file does not hold the plots")
    no_temporaries()


# --- outputs that must not be written at all ---------------------------------

def two_outputs_on_one_file_are_refused() -> None:
    copy_golden("g.csv")
    (Env.work / "real.svg").write_text("keep")
    (Env.work / "link.svg").symlink_to("real.svg")
    for args, message in ((["--out", "x.svg", "--chart", "x.svg"], "x.svg: two outputs"),
                          (["--out", "link.svg", "--chart", "real.svg"], "real.svg: two outputs"),
                          (["--out", "-", "--chart", "/dev/stdout"], "/dev/stdout: two outputs"),
                          (["--chart", "/dev/stdout"], "/dev/stdout: two outputs")):
        with dev_stdout_kept():
            unchanged_by(lambda: expect_exit(run("g.csv", *args), 2, message))


def the_file_behind_standard_input_is_refused() -> None:
    copy_golden("in.csv")
    for named in (["-"], []):  # named, or read since bars are piped in
        with open(Env.work / "in.csv", "rb") as stdin:
            unchanged_by(lambda: expect_exit(run(*named, "--out", "in.csv", stdin=stdin), 2,
                                             "in.csv: is also standard input"))


def standard_output_into_an_input_is_refused() -> None:
    copy_golden("in.csv")
    os.link(Env.work / "in.csv", Env.work / "hard.csv")
    for named in ("in.csv", "hard.csv"):  # `wvad in.csv >> in.csv`, or by another name
        with open(Env.work / "in.csv", "ab") as stdout:
            unchanged_by(lambda: expect_exit(run(named, stdout=stdout), 2,
                                             f"standard output: is also an input ({named}); the output would be "
                                             "written into it"))


def a_chart_name_must_end_in_svg() -> None:
    copy_golden("g.csv", "h.csv")
    unchanged_by(lambda: expect_exit(run("g.csv", "--chart=x.png"), 2, "ending in .svg"))
    unchanged_by(lambda: expect_exit(run("--out-dir", "out", "--chart", "c.svg", "g.csv", "h.csv"), 2,
                                     "--chart c.svg draws one input"))


# --- folders, charts beside outputs, threads ---------------------------------

def a_folder_means_its_csv_files_in_name_order() -> None:
    copy_golden("data/b.csv", "data/a.csv", "data/sub/c.csv", "data/sub/deeper/d.csv")
    (Env.work / "data" / "notes.txt").write_text("not bars")
    result = run("--verbose", "--out-dir", "out", "--chart", "data")
    expect_exit(result, 0)
    lines = [line.split(": ")[1] for line in text(result.stderr).splitlines() if "evaluated" in line]
    check(lines == ["data/a.csv", "data/b.csv"], f"files read: {lines}")
    check(sorted(p.name for p in (Env.work / "out").iterdir()) == ["a.svg", "a.wvad.csv", "b.svg", "b.wvad.csv"],
          f"out holds {sorted(tree(Env.work / 'out'))}")
    check((Env.work / "out" / "a.wvad.csv").read_bytes() == golden_plots(), "a.wvad.csv does not hold the plots")

    result = run("--recursive", "--out-dir", "mirror", "data/")
    expect_exit(result, 0)
    written = sorted(str(p.relative_to(Env.work / "mirror")) for p in (Env.work / "mirror").rglob("*.csv"))
    check(written == ["a.wvad.csv", "b.wvad.csv", "sub/c.wvad.csv", "sub/deeper/d.wvad.csv"], f"mirror: {written}")
    no_temporaries()

    (Env.work / "empty" / "sub").mkdir(parents=True)
    unchanged_by(lambda: expect_exit(run("--out-dir", "out", "empty"), 2, "empty: no .csv files in it"))
    unchanged_by(lambda: expect_exit(run("data"), 2, "data: is a directory"))


def as_nobody_with_threads(spare: int) -> Callable[[], None]:
    """Drops to an unprivileged user (the limit binds root not) that may
    start only `spare` more threads."""
    def limit() -> None:
        if os.geteuid() == 0:
            os.setgid(65534)
            os.setuid(65534)
        running = sum(1 for entry in os.listdir("/proc") if entry.isdigit() and _owned_by_me(entry))
        resource.setrlimit(resource.RLIMIT_NPROC, (running + spare, running + spare))
    return limit


def _owned_by_me(pid: str) -> bool:
    """Whether the process `pid` runs as this user."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False
    uid_line = next(line for line in status.splitlines() if line.startswith("Uid:"))
    return int(uid_line.split()[1]) == os.getuid()


class Skip(Exception):
    """A case that cannot be run here."""


def open_to_others(path: Path) -> bool:
    """Whether a user without privileges may reach `path`."""
    for folder in [path, *path.parents]:
        if not folder.stat().st_mode & stat.S_IXOTH:
            return False
    return True


def threads_that_cannot_start_leave_the_work_to_the_others() -> None:
    if is_root() and not (open_to_others(Path(Env.wvad).parent) and open_to_others(Env.work)):
        raise Skip("the build is out of reach of an unprivileged user, which the thread limit needs")
    names = [f"in/{n:02}.csv" for n in range(20)]
    copy_golden(*names)
    os.chmod(Env.work, 0o777)
    (Env.work / "out").mkdir(mode=0o777)
    os.chmod(Env.work / "out", 0o777)
    # The leak checker needs a thread of its own at exit.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    for spare in (0, 2):
        result = run("--jobs", "64", "--out-dir", "out", *names, preexec=as_nobody_with_threads(spare), env=env)
        expect_exit(result, 0)
        for name in names:
            out = Env.work / "out" / (Path(name).stem + ".wvad.csv")
            check(out.read_bytes() == golden_plots(), f"{out} does not hold the plots")
            out.unlink()
    no_temporaries()


# --- the progress line -----------------------------------------------------

def slow_run(stderr) -> subprocess.Popen:
    """A run that lasts as long as the test holds back its second input."""
    copy_golden("g.csv")
    fifo = Env.work / "slow.csv"
    if not fifo.exists():
        os.mkfifo(fifo)
    return subprocess.Popen([Env.wvad, "--jobs", "1", "--out-dir", "out", "g.csv", "slow.csv"], cwd=Env.work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)


def progress_shows_on_a_terminal() -> None:
    controller, terminal = pty.openpty()
    process = slow_run(terminal)
    os.close(terminal)
    seen = b""
    deadline = time.monotonic() + 30
    while b"1 of 2 files" not in seen and time.monotonic() < deadline:
        if select.select([controller], [], [], 0.1)[0]:
            seen += os.read(controller, 4096)
    check(b"1 of 2 files" in seen, f"no progress line on the terminal: {seen!r}")
    feed_fifo(Env.work / "slow.csv", golden().read_bytes())
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError as error:  # the terminal closes with the program
            if error.errno != errno.EIO:
                raise
            break
        if not chunk:
            break
        seen += chunk
    check(process.wait(30) == 0, "the run failed")
    os.close(controller)
    check(b"bars/s" in seen and b"\r" in seen, f"the line is not redrawn in place: {seen!r}")
    check(b"\r\x1b[K" in seen.split(b"files")[-1], f"the line was not cleared at the end: {seen!r}")


def no_progress_without_a_terminal() -> None:
    process = slow_run(subprocess.PIPE)
    time.sleep(1.6)
    feed_fifo(Env.work / "slow.csv", golden().read_bytes())
    _, err = process.communicate(timeout=30)
    check(process.returncode == 0, f"the run failed: {text(err)}")
    check(b"files" not in err and b"\r" not in err, f"progress went to a pipe: {err!r}")


# --- the commit: folders opened once, the lock, the journal, signals ---------

def with_faults(faults: str) -> dict[str, str]:
    """The environment that puts `faults` into the commit of a test build
    ("step:N:action,...": link, rename or rollback; kill, fail, signal=N,
    wait=FIFO)."""
    return {**os.environ, "WVAD_TEST_COMMIT_FAULTS": faults}


def held_in_its_commit(args: list[str], step: str, then: str = "") -> tuple[subprocess.Popen, int]:
    """A run held at `step` of its commit (then `then`, e.g. fail), and the
    FIFO's writing end that holds it: closing it lets the run go on."""
    fifo = Path(tempfile.mkdtemp(dir=Env.work)) / "hold"
    os.mkfifo(fifo)
    faults = f"{step}:wait={fifo}" + (f",{step}:{then}" if then else "")
    process = subprocess.Popen([Env.wvad, *args], cwd=Env.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=with_faults(faults))
    holding: list[int] = []

    def reader_waits() -> bool:
        try:
            holding.append(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
            if process.poll() is not None:
                fail(f"the run ended before {step}: {text(process.communicate()[1])}")
            return False
        return True
    wait_for(reader_waits, f"the run to reach {step} of its commit", seconds=15)
    return process, holding[0]


def contents(folder: Path) -> dict[str, bytes]:
    """Every file of `folder` (hidden ones too) by name."""
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir()) if p.is_file()}


def rename_exchange(first: Path, second: Path) -> None:
    """Swaps two names at once, as renameat2(RENAME_EXCHANGE) does."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.renameat2(-100, os.fsencode(first), -100, os.fsencode(second), 2) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code))


def a_folder_swapped_for_a_link_changes_nothing_the_run_does() -> None:
    """As root into a folder that another user owns under a sticky shared
    folder: once the first output is in place, that user swaps the folder
    for a link to a folder of root's (RENAME_EXCHANGE) and the run fails.
    The rollback acts in the folder opened; root's files of the same names
    in the other folder stay, and the swapped folder is left clean."""
    if not is_root():
        raise Skip("only root can give a folder to another user")
    if not open_to_others(Env.work):
        raise Skip("the work folder is out of reach of an unprivileged user")
    copy_golden("g.csv", "h.csv")
    shared = Env.work / "shared"
    shared.mkdir()
    shared.chmod(0o1777)
    sub = shared / "sub"
    sub.mkdir()
    os.chown(sub, 65534, 65534)
    victim = Env.work / "victim"
    victim.mkdir()
    for name in ("g.wvad.csv", "h.wvad.csv"):
        (victim / name).write_text("root's own")
    (shared / "swap").symlink_to(victim)
    os.lchown(shared / "swap", 65534, 65534)

    # Held just after g.wvad.csv is in place, then made to fail.
    process, hold = held_in_its_commit(["--out-dir", "shared/sub", "g.csv", "h.csv"], "rename:2", "fail")
    check((sub / "g.wvad.csv").exists(), "the first output is not in place")

    child = os.fork()
    if child == 0:  # the other user
        try:
            os.setgid(65534)
            os.setuid(65534)
            rename_exchange(sub, shared / "swap")
            os._exit(0)
        except BaseException:
            os._exit(1)
    _, swapped = os.waitpid(child, 0)
    check(swapped == 0 and sub.is_symlink(), f"the other user could not swap the folder: status {swapped}")
    os.close(hold)
    _, err = process.communicate(timeout=30)
    check(process.returncode == 2, f"exit {process.returncode}: {text(err)}")
    check(contents(victim) == {"g.wvad.csv": b"root's own", "h.wvad.csv": b"root's own"},
          f"the linked folder changed: {sorted(contents(victim))}")
    check(contents(shared / "swap") == {}, f"the folder written into keeps {sorted(contents(shared / 'swap'))}")
    no_temporaries(shared / "swap")


def a_failed_run_leaves_another_runs_files() -> None:
    """Run A is held in its commit with two of four new outputs in place.
    Run B, writing A's first target, waits for A's commit and says so; a
    third writer replaces A's second output and puts a file at A's last
    target, so A fails. A takes back only what is still its own (naming the
    file it leaves), and B then writes its file whole."""
    inputs = [f"t{n}.csv" for n in range(1, 5)]
    copy_golden(*inputs)
    out = Env.work / "out"
    out.mkdir()
    a, hold = held_in_its_commit(["--jobs", "1", "--out-dir", "out", *inputs], "rename:3")
    check(sorted(contents(out)) == sorted(["t1.wvad.csv", "t2.wvad.csv", *[p.name for p in temporaries(out)]]),
          f"A's first two outputs are not the only ones in place: {sorted(contents(out))}")
    b_err = open(Env.work / "b.err", "w+b")
    b = subprocess.Popen([Env.wvad, "--digits", "3", "t1.csv", "--out", "out/t1.wvad.csv"], cwd=Env.work,
                         stdout=subprocess.PIPE, stderr=b_err)
    wait_for(lambda: b"waiting for another run to finish writing into out" in (Env.work / "b.err").read_bytes(),
             "run B to wait for A's commit", seconds=15)
    check(b.poll() is None, "run B did not wait for A's commit")
    (out / "other").write_text("a third writer's")
    os.replace(out / "other", out / "t2.wvad.csv")
    (out / "t4.wvad.csv").write_text("a third writer's")
    os.close(hold)
    _, a_err = a.communicate(timeout=30)
    check(a.returncode == 2, f"A: exit {a.returncode}: {text(a_err)}")
    for said in ("t4.wvad.csv: a file appeared there", "out/t2.wvad.csv: left as it is"):
        check(said in text(a_err), f"A's message lacks {said!r}: {text(a_err)}")
    b.communicate(timeout=30)
    check(b.returncode == 0, f"B: exit {b.returncode}")
    left = contents(out)
    check(left.get("t2.wvad.csv") == b"a third writer's" and left.get("t4.wvad.csv") == b"a third writer's",
          "A's rollback touched the third writer's files")
    check("t3.wvad.csv" not in left, "A's third output was not taken back")
    check(left.get("t1.wvad.csv", b"").startswith(b"time,") and left["t1.wvad.csv"] != golden_plots(),
          "run B's file is not there whole")
    no_temporaries(out)


def earlier_run(out: str, inputs: list[str]) -> dict[str, bytes]:
    """A complete run into `out` (rounded, to tell it from the next)."""
    expect_exit(run("--digits", "4", "--chart", "--out-dir", out, *inputs), 0)
    return contents(Env.work / out)


def whole_set(folder: Path, old: dict[str, bytes], new: dict[str, bytes], what: str) -> str:
    """The folder holds exactly the old set or exactly the new one; which."""
    now = contents(folder)
    if now == old:
        return "old"
    if now == new:
        return "new"
    mixed = sorted(name for name in now if now[name] not in (old.get(name), new.get(name)))
    fail(f"{what}: neither the old nor the new set: {sorted(now)}; neither old nor new: {mixed}")
    return ""


KILLS = {
    # between two backups, between two renames, before the last, in the
    # rollback, after the last
    "link:3:kill": "old",
    "rename:1:kill": "old",
    "rename:4:kill": "old",
    "rename:6:kill": "old",
    "rename:3:fail,rollback:2:kill": "old",
    "finish:1:kill": "new",  # every new file in place: kept
}


def a_kill_at_each_step_of_the_commit_is_finished_by_the_next_run() -> None:
    """A folder holds an earlier complete run; the next run is killed at a
    step of its commit. The run after it (or --recover) finishes the commit:
    the folder holds the old set or the new one, nothing else, and no note
    counts the killed run's second names as the user's hard links."""
    inputs = ["a.csv", "b.csv", "c.csv"]
    copy_golden(*inputs)
    out = Env.work / "out"
    new = Env.work / "new"
    expect_exit(run("--chart", "--out-dir", "new", *inputs), 0)
    new_set = contents(new)
    for fault, expected in KILLS.items():
        for finisher in (["--recover", "out"], ["--digits", "4", "--chart", "--out-dir", "out", *inputs]):
            shutil.rmtree(out, ignore_errors=True)
            old = earlier_run("out", inputs)
            killed = run("--chart", "--out-dir", "out", *inputs, env=with_faults(fault))
            check(killed.returncode == -signal.SIGKILL, f"{fault}: exit {killed.returncode}: {text(killed.stderr)}")
            check(temporaries(out), f"{fault}: the killed run left nothing to finish")
            finished = run(*finisher)
            expect_exit(finished, 0)
            check("hard link" not in text(finished.stderr), f"{fault}: a false note: {text(finished.stderr)}")
            if finisher[0] == "--recover":
                check("finished in out the commit of a run" in text(finished.stderr), text(finished.stderr))
                got = whole_set(out, old, new_set, fault)
                check(got == expected, f"{fault}: the {got} set, expected the {expected}")
            else:
                check(contents(out) == old, f"{fault}: the next run's own outputs are not whole")


def a_killed_runs_unheld_temporaries_are_removed_by_the_next() -> None:
    """A run of more outputs than it may hold open is killed in its commit:
    its temporary files beyond the budget, closed and unlocked, are named
    after its journal, and --recover removes them with the rest."""
    names = [f"in/{n:03}.csv" for n in range(50)]
    copy_golden(*names)
    (Env.work / "out").mkdir()
    older = Env.work / "out" / ".wvad-0123456789abcdef.tmp"
    older.write_text("an earlier version's")
    killed = run("--jobs", "4", "--out-dir", "out", "--chart", "in", preexec=limit_open_files,
                 env=with_faults("rename:1:kill"))
    check(killed.returncode == -signal.SIGKILL, f"exit {killed.returncode}: {text(killed.stderr)}")
    unheld = [p for p in temporaries(Env.work / "out") if p.name.endswith(".tmp") and p != older]
    check(unheld, "no temporary file beyond the budget")
    expect_exit(run("--recover", "out"), 0, "finished in out the commit of a run")
    check(sorted(p.name for p in (Env.work / "out").iterdir()) == [older.name],
          f"out keeps {sorted(p.name for p in (Env.work / 'out').iterdir())}")


def a_kill_across_folders_is_finished_as_one_set() -> None:
    """A -r run into three folders killed at each step of its commit: the
    next run into one of them finishes the commit in all three as one set,
    the old or the new; --recover DIR alone finds nothing in DIR itself, and
    --recover DIR -r nothing left below."""
    copy_golden("in/a/x.csv", "in/b/x.csv", "in/c/x.csv")
    out = Env.work / "out"
    expect_exit(run("-r", "--out-dir", "new", "in"), 0)
    new = {folder: contents(Env.work / "new" / folder) for folder in "abc"}
    for fault, expected in (("rename:1:kill", "old"), ("rename:3:kill", "old"), ("finish:1:kill", "new")):
        shutil.rmtree(out, ignore_errors=True)
        expect_exit(run("-r", "--digits", "3", "--out-dir", "out", "in"), 0)
        old = {folder: contents(out / folder) for folder in "abc"}
        killed = run("-r", "--out-dir", "out", "in", env=with_faults(fault))
        check(killed.returncode == -signal.SIGKILL, f"{fault}: exit {killed.returncode}: {text(killed.stderr)}")
        expect_exit(run("--recover", "out"), 0, "nothing left there")
        copy_golden("other.csv")
        finished = run("other.csv", "--out", "out/b/other.csv")  # a run into one of the folders
        expect_exit(finished, 0, "and 2 other folders of the same commit")
        (out / "b" / "other.csv").unlink()
        got = {folder: whole_set(out / folder, old[folder], new[folder], f"{fault}, {folder}") for folder in "abc"}
        check(set(got.values()) == {expected}, f"{fault}: the folders hold {got}, expected the {expected} set")
        expect_exit(run("--recover", "out", "-r"), 0, "nothing left there")
        no_temporaries(out)


def random_kills_leave_the_old_set_or_the_new() -> None:
    """Many runs, each killed at a step and seed chosen at random (printed),
    into a folder that holds an earlier complete run: after --recover the
    folder holds one whole set, the old or the new, and nothing else."""
    inputs = [f"i{n}.csv" for n in range(4)]
    copy_golden(*inputs)
    out = Env.work / "out"
    sets = {}
    for digits in ("3", "5"):
        expect_exit(run("--digits", digits, "--chart", "--out-dir", f"set{digits}", *inputs), 0)
        sets[digits] = contents(Env.work / f"set{digits}")
    earlier_digits = "3"
    expect_exit(run("--digits", earlier_digits, "--chart", "--out-dir", "out", *inputs), 0)
    for _ in range(12):
        seed = random.randrange(1 << 32)
        print(f"random kill seed {seed}")
        pick = random.Random(seed)
        digits = "5" if earlier_digits == "3" else "3"
        outputs = 2 * len(inputs)
        fault = pick.choice([f"link:{pick.randint(1, outputs)}:kill", f"rename:{pick.randint(1, outputs)}:kill",
                             f"rename:{pick.randint(2, outputs)}:fail,rollback:{pick.randint(1, outputs)}:kill",
                             "finish:1:kill"])
        killed = run("--digits", digits, "--chart", "--out-dir", "out", *inputs, env=with_faults(fault))
        check(killed.returncode in (-signal.SIGKILL, 2), f"seed {seed} ({fault}): exit {killed.returncode}")
        expect_exit(run("--recover", "out"), 0)
        got = whole_set(out, sets[earlier_digits], sets[digits], f"seed {seed} ({fault})")
        if got == "new":
            earlier_digits = digits


SIGNALS = {signal.SIGINT: 130, signal.SIGTERM: 143, signal.SIGHUP: 129}


def a_signal_in_the_commit_takes_it_back() -> None:
    """SIGINT, SIGTERM or SIGHUP in the middle of the renames: every output
    is put back as it was, the run says so in one line and exits 128 + the
    signal. A second signal during the rollback leaves the journal, which
    the next run finishes."""
    inputs = ["a.csv", "b.csv"]
    copy_golden(*inputs)
    out = Env.work / "out"
    old = earlier_run("out", inputs)
    for number, status in SIGNALS.items():
        result = run("--chart", "--out-dir", "out", *inputs, env=with_faults(f"rename:3:signal={int(number)}"))
        expect_exit(result, status, "interrupted while the outputs were put in place; every one was put back")
        check(len(text(result.stderr).splitlines()) == 1, f"more than one line: {text(result.stderr)}")
        check(contents(out) == old, f"signal {number.name}: the outputs are not as they were")
    twice = run("--chart", "--out-dir", "out", *inputs,
                env=with_faults("rename:3:signal=2,rollback:1:signal=15"))
    check(twice.returncode == 143, f"a second signal: exit {twice.returncode}: {text(twice.stderr)}")
    check(any(p.name.endswith(".journal") for p in temporaries(out)), "the journal was not left")
    expect_exit(run("--recover", "out"), 0, "files put back as they were")
    check(contents(out) == old, "the next run did not put the outputs back")


def an_unprivileged_run_refuses_what_it_could_not_undo() -> None:
    """As nobody, over root's file (mode 666) in a sticky folder of root's:
    refused at once, naming the folder, and nothing is made there."""
    if not is_root():
        raise Skip("only root can own the file that another user may not replace")
    if not (open_to_others(Env.work) and open_to_others(Path(Env.wvad).parent)):
        raise Skip("the work folder or the build is out of reach of an unprivileged user")
    copy_golden("g.csv")
    shared = Env.work / "sticky"
    shared.mkdir()
    shared.chmod(0o1777)
    (shared / "x.csv").write_text("root's")
    (shared / "x.csv").chmod(0o666)

    def as_nobody() -> None:
        os.setgid(65534)
        os.setuid(65534)
    result = run("g.csv", "--out", "sticky/x.csv", preexec=as_nobody)
    expect_exit(result, 2, "sticky/x.csv: cannot replace it: its folder sticky is sticky")
    check(contents(shared) == {"x.csv": b"root's"}, f"the folder holds {sorted(contents(shared))}")


def messages_name_what_the_target_is() -> None:
    """A file where --out-dir names a folder, an immutable file; and the
    file behind /dev/stdout ends where the CSV does, unless it is appended to."""
    copy_golden("g.csv", "h.csv")
    (Env.work / "afile").write_text("a file")
    unchanged_by(lambda: expect_exit(run("--out-dir", "afile", "g.csv", "h.csv"), 2,
                                     "afile: is a file, not a folder"))
    immutable = Env.work / "fixed.csv"
    immutable.write_text("fixed")
    if subprocess.run(["chattr", "+i", str(immutable)], stderr=subprocess.DEVNULL).returncode == 0:
        try:
            unchanged_by(lambda: expect_exit(run("g.csv", "--out", "fixed.csv"), 2,
                                             "fixed.csv: is immutable (chattr +i); not replaced"))
        finally:
            subprocess.run(["chattr", "-i", str(immutable)])
    shared = Env.work / "shared.csv"
    shared.write_bytes(b"x" * 5000)
    with open(shared, "r+b") as both:  # 1<>shared.csv
        expect_exit(run("g.csv", "--out", "/dev/stdout", stdout=both), 0)
    check(shared.read_bytes() == golden_plots(), "the old tail stays after the CSV")
    shared.write_bytes(b"log\n")
    with open(shared, "ab") as appended:  # >> shared.csv
        expect_exit(run("g.csv", "--out", "/dev/stdout", stdout=appended), 0)
    check(shared.read_bytes() == b"log\n" + golden_plots(), "an appended file was cut")


def documented_targets_keep_working() -> None:
    """--out-dir through a link to a folder, and --chart /dev/stdout."""
    copy_golden("g.csv", "h.csv")
    (Env.work / "real").mkdir()
    (Env.work / "via").symlink_to("real")
    expect_exit(run("--out-dir", "via", "g.csv", "h.csv"), 0)
    check(contents(Env.work / "real") == {"g.wvad.csv": golden_plots(), "h.wvad.csv": golden_plots()},
          f"the linked folder holds {sorted(contents(Env.work / 'real'))}")
    result = run("g.csv", "--out", "o.csv", "--chart", "/dev/stdout")
    expect_exit(result, 0)
    check(result.stdout.startswith(b"<svg") or b"<svg" in result.stdout[:200], "no chart on standard output")
    check((Env.work / "o.csv").read_bytes() == golden_plots(), "o.csv does not hold the plots")
    no_temporaries(Env.work / "real")
