#!/usr/bin/env python3
"""The repository's drawing in docs/internals.md against the tree: every
top-level folder, and every folder one level into the wings below, is drawn,
and every folder drawn exists.

Usage: check_layout.py REPOSITORY_ROOT   (exit 1 and one line per fault)
"""
from __future__ import annotations

import re
import sys
from pathlib import Path

# The wings whose second level the drawing must show in full.
DRAWN_IN_FULL = ("module", "platform", "system", "program", "arrays", "python", "page", "tests")
# What builds, installs and tools leave in a checkout; never part of the layout.
NOT_THE_TREE = {".git", "build", "node_modules", "__pycache__", "Testing", ".pytest_cache", ".mypy_cache"}
SECTION = "## The repository"
# A drawn folder: its name with a slash, at the line's start (top level) or
# two spaces in (inside the top-level folder drawn above it).
DRAWN = re.compile(r"^( {0,2})([^\s/]+)/(?:\s|$)")


def drawn_folders(page: str) -> tuple[set[str], list[str]]:
    """The folders drawn in the first code block of the layout section, as
    repository paths, and the faults of the drawing itself."""
    if SECTION not in page:
        return set(), [f'docs/internals.md: no "{SECTION}" section']
    after = page.split(SECTION, 1)[1].split("\n")
    try:
        opening = next(i for i, line in enumerate(after) if line.startswith("```"))
        closing = next(i for i in range(opening + 1, len(after)) if after[i].startswith("```"))
    except StopIteration:
        return set(), [f'docs/internals.md: "{SECTION}" holds no drawing (a ``` block)']
    folders: set[str] = set()
    faults: list[str] = []
    top = None
    for line in after[opening + 1:closing]:
        match = DRAWN.match(line)
        if not match:
            continue
        indent, name = match.groups()
        if not indent:
            top = name
            folders.add(name)
        elif len(indent) == 2 and top is not None:
            folders.add(f"{top}/{name}")
        else:
            faults.append(f"docs/internals.md: {line.strip()!r} is drawn at no level (0 or 2 spaces in)")
    return folders, faults


def is_tree(folder: Path) -> bool:
    """Whether `folder` is part of the layout, not a build's or a tool's."""
    return folder.is_dir() and folder.name not in NOT_THE_TREE and not folder.name.endswith(".egg-info")


def has_files(folder: Path) -> bool:
    """Whether any file lies below `folder`, outside what tools leave."""
    for entry in folder.iterdir():
        if entry.is_file() or (is_tree(entry) and has_files(entry)):
            return True
    return False


def tree_folders(root: Path) -> set[str]:
    """The folders the drawing must show."""
    found = set()
    for top in root.iterdir():
        if not is_tree(top) or not has_files(top):
            continue
        found.add(top.name)
        if top.name in DRAWN_IN_FULL:
            found.update(f"{top.name}/{inner.name}" for inner in top.iterdir() if is_tree(inner) and has_files(inner))
    return found


def faults(root: Path) -> list[str]:
    """One line per folder drawn but missing or there but not drawn."""
    drawn, found = drawn_folders((root / "docs" / "internals.md").read_text(encoding="utf-8"))
    for folder in sorted(tree_folders(root) - drawn):
        found.append(f"{folder}/: in the tree, not drawn in docs/internals.md")
    for folder in sorted(drawn):
        if not (root / folder).is_dir():
            found.append(f"{folder}/: drawn in docs/internals.md, not in the tree")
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
