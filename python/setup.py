"""Builds the extension with the repository's CMake build and copies it into
the package with the module (libwvad.so) and the stand-in host library
(libSysFuncs.so) it loads. The metadata lives in pyproject.toml; the version
in the repository's VERSION file, which CMake reads too."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE_ROOT = Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    """The _wvad target of a CMake build under build_temp, copied with its two libraries."""

    def build_extension(self, ext: Extension) -> None:
        build_dir = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(SOURCE_ROOT), "-B", str(build_dir),
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DWVAD_BUILD_TESTS=OFF", "-DWVAD_BUILD_BENCH=OFF", "-DWVAD_BUILD_PYTHON=ON",
                        # Shipped from the build tree: each library with its installed
                        # RPATH ($ORIGIN), not a build one padded with empty entries,
                        # which the loader would take for the working directory.
                        "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_wvad", "--parallel", jobs], check=True)

        extension = Path(self.get_ext_fullpath(ext.name))
        extension.parent.mkdir(parents=True, exist_ok=True)
        for name in (extension.name, "libwvad.so", "libSysFuncs.so"):
            shutil.copyfile(build_dir / "bin" / name, extension.parent / name)
            strip(extension.parent / name)


def strip(library: Path) -> None:
    """The library without its debugging sections and local symbols: the
    wheel is several times smaller, the code the same."""
    program = shutil.which("strip")
    if program is None:
        raise SystemExit("setup.py: no strip on PATH (Debian's binutils) to strip the wheel's libraries")
    subprocess.run([program, "--strip-unneeded", str(library)], check=True)


setup(
    version=(SOURCE_ROOT / "VERSION").read_text(encoding="utf-8").strip(),
    ext_modules=[Extension("wvad._wvad", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
