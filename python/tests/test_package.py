"""The installed package as a wheel leaves it: the licence files in its
metadata, its libraries without debugging sections."""
from __future__ import annotations

from importlib import metadata
from pathlib import Path

import pytest

import wvad


def test_the_licence_files_are_in_the_metadata():
    distribution = metadata.distribution("wvad")
    assert {"LICENSE", "NOTICE"} <= set(distribution.metadata.get_all("License-File") or [])
    assert distribution.read_text("LICENSE").startswith("MIT License")
    assert "pybind11" in distribution.read_text("NOTICE")


@pytest.mark.parametrize("pattern", ["_wvad*.so", "libwvad.so", "libSysFuncs.so"])
def test_the_libraries_are_stripped(pattern):
    (library,) = Path(wvad.__file__).parent.glob(pattern)
    assert b".debug_info" not in library.read_bytes()
