#!/usr/bin/env python3
"""Checks the licence notices of a package against what the package holds.

Each third-party part is recognised in the shipped files by its symbols (read
from the unstripped file the package was made from) or by the file itself;
every file that holds a part must be named by the notice of that part, with
the part's licence, and every file a notice names must hold the part. Files
that come from a Debian package must be named with that package's exact
version and source package.

Usage:
  check_notices.py zip UNPACKED_TOP ORIGINAL_DIR...   (NOTICE, "Shipped in")
  check_notices.py deb UNPACKED_ROOT ORIGINAL_DIR...  (usr/share/doc/wvad/copyright)

ORIGINAL_DIR: folders holding the unstripped files by name (the build tree's
bin/, the toolchain's folders of runtime DLLs).
"""
import fnmatch
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Part:
    """A third-party part: how it is recognised and what its notice says."""
    key: str                      # words that the notice's entry for it contains
    symbols: str = ""             # a regex over the defined symbols that shows it
    files: str = ""               # or a regex over the shipped path that shows it
    zip_phrases: tuple[str, ...] = ()     # what its NOTICE entry must say
    deb_licences: tuple[str, ...] = ()    # its licences in the .deb's copyright
    licence_files: tuple[str, ...] = ()   # licence texts shipped beside it (ZIP)
    headers_from: str = ""        # the Debian package of headers it is compiled from


PARTS = (
    Part("CLI11", symbols=r"3CLI3App", zip_phrases=("BSD-3-Clause",), deb_licences=("BSD-3-clause",),
         headers_from="libcli11-dev"),
    Part("fmt", symbols=r"N3fmt", zip_phrases=("Permission is hereby granted", "Optional exception"),
         deb_licences=("Expat",), headers_from="libfmt-dev"),
    Part("GCC runtime libraries", files=r"^(libstdc\+\+-6|libgcc_s_seh-1)\.dll$",
         zip_phrases=("GNU General Public License, version 3", "GCC Runtime Library Exception, version 3.1",
                      "licenses/GPL-3.txt", "licenses/GCC-exception-3.1.txt"),
         licence_files=("licenses/GPL-3.txt", "licenses/GCC-exception-3.1.txt")),
    Part("fast_float", symbols=r"10fast_float", zip_phrases=("Permission is hereby granted",),
         deb_licences=("Expat",)),
    Part("Ryu", symbols=r"3ryu", zip_phrases=("Boost Software License",), deb_licences=("BSL-1.0",)),
    Part("startup code", symbols=r"^(_pei386_runtime_relocator|__mingw_TLScallback)$",
         zip_phrases=("public domain", "ZPL-2.1", "Zope Public License")),
    Part("gdtoa and __mingw_pformat", symbols=r"^(__gdtoa|__mingw_pformat)$",
         zip_phrases=("Lucent", "LUCENT DISCLAIMS ALL WARRANTIES")),
    Part("libwinpthread-1.dll (POSIX threads", files=r"^libwinpthread-1\.dll$",
         zip_phrases=("MIT (expat)", "ZPL", "Lockless Inc.", "public domain")),
    Part("chart page's library", files=r"(^|/)web/lightweight-charts\.standalone\.production\.js$",
         zip_phrases=("Apache License 2.0", "BSD Zero Clause", "web/THIRD-PARTY-NOTICES"),
         deb_licences=("Apache-2.0", "0BSD", "Expat")),
)


def flat(text: str) -> str:
    """Text with every run of white space made one space."""
    return " ".join(text.split())


def defined_symbols(image: Path) -> set[str]:
    """The defined symbols of an ELF or PE file (empty when stripped)."""
    nm = "x86_64-w64-mingw32-nm" if image.read_bytes()[:2] == b"MZ" else "nm"
    out = subprocess.run([nm, "--defined-only", str(image)], capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if len(line.split()) >= 3}


def original_of(name: str, original_dirs: list[Path]) -> Path | None:
    """The unstripped file a shipped binary was made from."""
    for folder in original_dirs:
        if (folder / name).is_file():
            return (folder / name).resolve()
    return None


def debian_origin(path: Path) -> tuple[str, str, str, str, str] | None:
    """(package, version, source package, source version, Built-Using) of the
    Debian package owning PATH, if any."""
    owner = subprocess.run(["dpkg", "-S", str(path)], capture_output=True, text=True)
    if owner.returncode != 0:
        return None
    package = owner.stdout.split(":")[0].strip()
    fields = subprocess.run(["dpkg-query", "-W", "-f=${Version}\t${source:Package}\t${source:Version}\t${Built-Using}",
                             package], capture_output=True, text=True, check=True).stdout.split("\t")
    return package, fields[0], fields[1], fields[2], fields[3]


def installed_version(package: str) -> str:
    """The version of an installed Debian package."""
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                          check=True).stdout


def is_binary(path: Path) -> bool:
    """Whether PATH is an ELF or PE image."""
    with path.open("rb") as file:
        head = file.read(4)
    return head == b"\x7fELF" or head[:2] == b"MZ"


def parts_in(shipped: Path, relative: str, original_dirs: list[Path], faults: list[str]) -> set[Part]:
    """The parts that a shipped file holds."""
    found = {part for part in PARTS if part.files and re.search(part.files, relative)}
    if is_binary(shipped):
        original = original_of(shipped.name, original_dirs)
        if original is None:
            faults.append(f"{relative}: no unstripped original in {', '.join(map(str, original_dirs))}")
            return found
        symbols = defined_symbols(original)
        if not symbols:
            faults.append(f"{relative}: its original {original} has no symbols to read")
        found |= {part for part in PARTS if part.symbols and any(re.search(part.symbols, s) for s in symbols)}
    return found


def notice_entries(notice: str) -> list[tuple[str, set[str]]]:
    """NOTICE's numbered entries: (text, the files its "Shipped in" names)."""
    entries = []
    for text in re.split(r"(?m)^(?=\d+\. )", notice)[1:]:
        shipped = re.search(r"Shipped in: ((?:.*,\n)*.*)", text)  # a line ending in "," goes on
        names = set(re.findall(r"[\w+.-]+\.(?:exe|dll)\b|web/[\w.-]+", shipped.group(1))) if shipped else set()
        entries.append((text, names))
    return entries


def check_zip(top: Path, original_dirs: list[Path]) -> list[str]:
    """Faults of the ZIP's NOTICE against the unpacked ZIP."""
    faults: list[str] = []
    entries = notice_entries((top / "NOTICE").read_text(encoding="utf-8"))
    held: dict[Part, set[str]] = {}
    for path in sorted(p for p in top.rglob("*") if p.is_file()):
        relative = path.relative_to(top).as_posix()
        for part in parts_in(path, relative, original_dirs, faults):
            held.setdefault(part, set()).add(relative)
    for part in PARTS:
        entry = next(((text, names) for text, names in entries if part.key in flat(text)), None)
        files = held.get(part, set())
        if entry is None:
            if files:
                faults.append(f"NOTICE has no entry for {part.key}, held by {', '.join(sorted(files))}")
            continue
        text, names = entry
        for file in sorted(files - names):
            faults.append(f"{file} holds {part.key}, but NOTICE's entry does not name it in \"Shipped in\"")
        for file in sorted(names - files):
            faults.append(f"NOTICE's entry for {part.key} names {file}, which does not hold it")
        phrases = part.zip_phrases
        if part.headers_from:
            phrases += (f"{part.headers_from} {installed_version(part.headers_from)}",)
        for phrase in phrases:
            if phrase not in flat(text):
                faults.append(f"NOTICE's entry for {part.key} lacks \"{phrase}\"")
        if files:
            for licence in part.licence_files:
                if not (top / licence).is_file():
                    faults.append(f"the ZIP lacks {licence}, the licence of {part.key}")
    # A file from a Debian package: named with the package's exact version, its
    # source package and the sources it was built from (Built-Using), in one of
    # the entries that name it.
    for name in sorted(set().union(*(names for _, names in entries))):
        original = original_of(name, original_dirs) if name.endswith((".dll", ".exe")) else None
        origin = debian_origin(original) if original else None
        if origin is None:
            continue
        package, version, source, source_version, built_using = origin
        words = [package, version, f"{source} {source_version}"]
        for used, used_version in re.findall(r"([\w.+-]+) \(= ([^)]+)\)", built_using):
            words.append(f"{used} {used_version}")
        if not any(name in names and all(word in flat(text) for word in words) for text, names in entries):
            faults.append(f"NOTICE names {name} nowhere with all of: {', '.join(words)} (its Debian package, "
                          f"version, source package and the sources it was built from)")
    return faults


def copyright_paragraphs(text: str) -> list[dict[str, str]]:
    """The paragraphs of a machine-readable copyright file, fields by name."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields: dict[str, str] = {}
        name = ""
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def check_deb(root: Path, original_dirs: list[Path]) -> list[str]:
    """Faults of the .deb's copyright file against the unpacked .deb."""
    faults: list[str] = []
    paragraphs = copyright_paragraphs((root / "usr/share/doc/wvad/copyright").read_text(encoding="utf-8"))
    if not paragraphs[0].get("Format", "").startswith("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"):
        faults.append("copyright: not in the machine-readable format (no Format: field)")
    stanzas = [p for p in paragraphs if "Files" in p]
    texts = {p["License"].split("\n")[0].strip(): p["License"] for p in paragraphs if "License" in p and "Files" not in p}
    named = {name for s in stanzas for name in re.split(r"\s+and\s+|\s+or\s+", s.get("License", "").split("\n")[0])}
    for name in sorted(n for n in named if n):
        body = texts.get(name, "")
        if len(body.splitlines()) < 2:
            faults.append(f"copyright: licence {name} has no paragraph with its text (or common-licenses path)")
    for path in sorted(p for p in root.rglob("*") if p.is_file()):
        relative = path.relative_to(root).as_posix()
        stanza = None
        for candidate in stanzas:  # the last stanza that matches a file governs it
            if any(fnmatch.fnmatchcase(relative, pattern) for pattern in candidate["Files"].split()):
                stanza = candidate
        if stanza is None:
            faults.append(f"copyright: no Files stanza covers {relative}")
            continue
        licences = stanza.get("License", "").split("\n")[0]
        for part in parts_in(path, relative, original_dirs, faults):
            if not part.deb_licences:
                faults.append(f"{relative} holds {part.key}, which the .deb is not meant to carry")
            for licence in part.deb_licences:
                if licence not in re.split(r"\s+and\s+|\s+or\s+", licences):
                    faults.append(f"copyright: {relative} holds {part.key}, but its stanza "
                                  f"(Files: {stanza['Files'].split()[0]}) lacks {licence}")
            if part.headers_from:
                origin = f"{part.headers_from} {installed_version(part.headers_from)}"
                if origin not in flat("\n".join(paragraphs[0].values()) + "\n" + "\n".join(stanza.values())):
                    faults.append(f"copyright: {relative} holds {part.key} from {origin}, which it does not name")
    return faults


def main(kind: str, unpacked: str, *original_dirs: str) -> None:
    """Runs the check of one package and reports every fault."""
    dirs = [Path(d) for d in original_dirs]
    faults = check_zip(Path(unpacked), dirs) if kind == "zip" else check_deb(Path(unpacked), dirs)
    for fault in faults:
        print(f"check_notices.py: {fault}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"notices: the {kind}'s notices name every part that its files hold")


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[1] not in ("zip", "deb"):
        sys.exit(__doc__)
    main(*sys.argv[1:])
