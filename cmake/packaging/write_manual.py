#!/usr/bin/env python3
"""Writes wvad's manual page from its own --help, compressed as Debian asks.

help2man runs in a UTF-8 locale, so that the Chinese column names of the
help reach the page as they are; its EXAMPLES section, which help2man runs
into one paragraph, is written again from the help: one paragraph a
command, its explanation indented beneath.

Usage: write_manual.py PROGRAM NAME OUTPUT.1.gz
"""
import gzip
import os
import re
import subprocess
import sys


def roff_text(text: str) -> str:
    """Text as roff shows it literally: backslashes, dashes, leading dots."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def examples_of(help_text: str) -> list[tuple[str, str]]:
    """The (command, explanation) pairs under "Examples:" in the help."""
    lines = help_text.splitlines()
    if "Examples:" not in lines:
        return []
    examples: list[tuple[str, str]] = []
    for line in lines[lines.index("Examples:") + 1:]:
        if not line.strip():
            break
        command, _, explanation = line.strip().partition("  ")
        examples.append((command, explanation.strip()))
    return examples


def examples_section(examples: list[tuple[str, str]]) -> str:
    """EXAMPLES in roff: each command a paragraph, unjustified, so that a
    long command breaks between its words only."""
    parts = [".SH EXAMPLES", ".na", ".nh"]
    for command, explanation in examples:
        # A long list of columns may break after any of its commas (\:).
        command = roff_text(command).replace(",", ",\\:")
        parts += [".TP", command, roff_text(explanation)] if explanation else [".PP", command]
    parts += [".hy", ".ad"]
    return "\n".join(parts) + "\n"


def titled_section(paragraph: str) -> str:
    """A closing paragraph of the help as a section of its own, titled by
    its lead ("Exit status: 0 ..." becomes EXIT STATUS)."""
    match = re.match(r"([A-Z][a-z]+(?: [a-z]+)*): ", paragraph)
    if not match:
        return ".PP\n" + paragraph + ("" if paragraph.endswith("\n") else "\n")
    body = paragraph[match.end():]
    return f'.SH "{match.group(1).upper()}"\n' + body + ("" if body.endswith("\n") else "\n")


def main(program: str, name: str, output: str) -> None:
    """Runs help2man on PROGRAM and writes the gzipped page to OUTPUT."""
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    help_text = subprocess.run([program, "--help"], env=env, check=True, capture_output=True,
                               text=True, encoding="utf-8").stdout
    page = subprocess.run(["help2man", "--no-info", "--section=1", "--source=wvad", "--locale=C.UTF-8",
                           f"--name={name}", program], env=env, check=True, capture_output=True,
                          text=True, encoding="utf-8").stdout
    examples = examples_of(help_text)
    if examples:
        # help2man's EXAMPLES runs to the page's end: the examples, then the
        # help's closing paragraphs ("Input: ...", "Exit status: ...").
        head, found, tail = page.partition("\n.SH EXAMPLES\n")
        if not found or "\n.PP\n" not in tail:
            sys.exit("write_manual.py: help2man wrote no EXAMPLES section to replace")
        closing = tail.split("\n.PP\n")[1:]
        page = head + "\n" + examples_section(examples) + "".join(map(titled_section, closing))
    if "?" * 6 in page:
        sys.exit("write_manual.py: the page lost non-ASCII text (help2man outside a UTF-8 locale?)")
    # gzip -9n: no name, no time, so the page is the same on every build.
    with open(output, "wb") as raw, gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw,
                                                  mtime=0) as packed:
        packed.write(page.encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
