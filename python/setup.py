"""Builds the extension with the repository's CMake build and puts it beside
the package, together with the module (libwvad.so) and the stand-in host
library (libSysFuncs.so) it loads. The metadata lives in pyproject.toml."""
from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent
BUILT_FILES = ("libwvad.so", "libSysFuncs.so")


def project_version() -> str:
    """The version of the top CMakeLists.txt's project(), the one source of it."""
    text = (SOURCE_ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*wvad\s+VERSION\s+([0-9][0-9A-Za-z.]*)", text)
    if not found:
        sys.exit("setup.py: no project(wvad VERSION ...) in " + str(SOURCE_ROOT / "CMakeLists.txt"))
    return found.group(1)


def pybind11_cmake_args() -> list[str]:
    # A pybind11 from pip (isolated builds) brings its CMake files; otherwise
    # CMake finds Debian's pybind11-dev by itself.
    try:
        import pybind11
    except ImportError:
        return []
    return [f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"]


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(SOURCE_ROOT), "-B", str(build_dir),
            # As the linux preset builds the program and its module.
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DWVAD_BUILD_TESTS=OFF",
            "-DWVAD_BUILD_BENCH=OFF",
            "-DWVAD_BUILD_PYTHON=ON",
            # Everything is copied into the package's folder: each library
            # finds the others beside itself.
            "-DCMAKE_BUILD_RPATH_USE_ORIGIN=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
            *pybind11_cmake_args(),
            *os.environ.get("WVAD_CMAKE_ARGS", "").split(),
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        build = ["cmake", "--build", str(build_dir), "--target", "_wvad", "-j", jobs]
        for command in (configure, build):
            print("$ " + " ".join(command), flush=True)
            subprocess.run(command, check=True)

        built = build_dir / "bin"
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        extension = next(built.glob("_wvad*.so"), None)
        if extension is None:
            sys.exit(f"setup.py: the build left no _wvad extension in {built}")
        shutil.copyfile(extension, target)
        for name in BUILT_FILES:
            shutil.copyfile(built / name, target.parent / name)


setup(
    version=project_version(),
    ext_modules=[Extension("wvad._wvad", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
