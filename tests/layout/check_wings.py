#!/usr/bin/env python3
"""Who may include whom: every quoted #include names its file from the
repository root, and no wing reaches into one it must not see.

Usage: check_wings.py REPOSITORY_ROOT   (exit 1 and one line per fault)
"""
from __future__ import annotations

import re
import sys
from pathlib import Path

# Each wing and the wings its files may include, besides its own.
MAY_INCLUDE: dict[str, set[str]] = {
    "module": set(),  # the plug-in sees only itself and the standard library
    # The kernel over plain arrays sees only itself and the indicator's
    # description (plain constexpr data: its bounds).
    "arrays": {"module/host/description.h"},
    "system": set(),  # the operating system's helpers see only themselves
    "platform": {"module/host", "system"},
    "program": {"module/host", "platform", "system", "arrays"},
    "testing": {"module/host", "platform"},
    # The extension links the program's reader, writes doubles as its CSV does,
    # the plot CSV with its writer and its outputs through the program's OutputSet.
    "python": {"module/host", "platform", "system", "arrays", "program/input", "program/usage_error.h",
               "program/output/number_text.h", "program/output/output_set.h", "program/output/never_an_input.h",
               "program/output/plot_csv.h"},
    "bench": {"module/host", "platform", "system", "testing"},
    "fuzz": {"module", "platform", "system", "program", "testing", "arrays"},
    "tests": {"module", "platform", "system", "program", "testing", "arrays"},
}
# Folders held to less than their wing: the reader and the outputs know the
# program's own bars and values, never the host's types nor the kernel; of
# platform/ they use only the operating system's helpers.
MAY_NOT_INCLUDE: dict[str, tuple[tuple[str, ...], tuple[str, ...]]] = {
    "program/input": (("platform", "arrays"), ("platform/memory", "platform/paths")),
    "program/output": (("platform", "arrays"), ("platform/memory", "platform/paths")),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = ("*.h", "*.cpp")


def wing_of(path: str) -> str:
    """The top folder a repository path lies in."""
    return path.split("/", 1)[0]


def within(target: str, folders: tuple[str, ...] | set[str]) -> bool:
    """Whether `target` is one of `folders` or lies in one."""
    return any(target == f or target.startswith(f + "/") for f in folders)


def allowed(source_wing: str, target: str, source: str = "") -> bool:
    """Whether a file of `source_wing` (at repository path `source`) may include `target`."""
    for folder, (denied, spared) in MAY_NOT_INCLUDE.items():
        if within(source, (folder,)) and within(target, denied) and not within(target, spared):
            return False
    if wing_of(target) == source_wing:
        return True
    return within(target, MAY_INCLUDE[source_wing])


def faults(root: Path) -> list[str]:
    """One line per include that breaks the rules."""
    found = []
    for wing in MAY_INCLUDE:
        for pattern in SOURCES:
            for source in sorted((root / wing).rglob(pattern)):
                relative = source.relative_to(root).as_posix()
                if "/build/" in relative or "/node_modules/" in relative:
                    continue
                for line_number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if not (root / target).is_file():
                        found.append(f"{relative}:{line_number}: \"{target}\" is not a path from the repository root")
                    elif not allowed(wing, target, relative):
                        found.append(f"{relative}:{line_number}: {wing}/ may not include \"{target}\"")
    return found


def main() -> int:
    """Prints the faults; exit 1 when there are any."""
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    lines = faults(Path(sys.argv[1]))
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
