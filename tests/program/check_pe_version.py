#!/usr/bin/env python3
"""Checks the version resource of Windows images: file and product version,
product name and original file name; for programs, the manifest (UTF-8,
long paths).

Usage: check_pe_version.py VERSION IMAGE...
"""
import sys

import pefile


def strings_of(image: pefile.PE) -> dict[str, str]:
    """The StringFileInfo entries of an image, names and values decoded."""
    found: dict[str, str] = {}
    for info in getattr(image, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    found[key.decode()] = value.decode()
    return found


def manifest_of(image: pefile.PE) -> str:
    """The text of the image's RT_MANIFEST resource, or ''."""
    for kind in getattr(image, "DIRECTORY_ENTRY_RESOURCE", None).entries:
        if kind.id != pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return image.get_data(data.OffsetToData, data.Size).decode("utf-8")
    return ""


def check(version: str, path: str) -> list[str]:
    """The faults of one image, empty when it is as it should be."""
    image = pefile.PE(path)
    file_name = path.replace("\\", "/").rsplit("/", 1)[-1]
    fixed = image.VS_FIXEDFILEINFO[0]
    numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16]
    faults = []
    if ".".join(map(str, numbers)) != version:
        faults.append(f"fixed file version {numbers}")
    entries = strings_of(image)
    expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "wvad",
                "OriginalFilename": file_name}
    for key, value in expected.items():
        if entries.get(key) != value:
            faults.append(f"{key} is {entries.get(key)!r}, not {value!r}")
    if file_name.endswith(".exe"):
        manifest = manifest_of(image)
        if ">UTF-8</activeCodePage>" not in manifest:
            faults.append("no manifest with the UTF-8 active code page")
        if ">true</longPathAware>" not in manifest:
            faults.append("the manifest does not declare longPathAware")
    if not faults:
        print(f"{file_name}: version {version}, {entries.get('FileDescription')}")
    return [f"{path}: {fault}" for fault in faults]


def main() -> int:
    version, images = sys.argv[1], sys.argv[2:]
    faults = [fault for path in images for fault in check(version, path)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
