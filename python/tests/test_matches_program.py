"""compute and frame give the program's values to the bit, and the package
is the installed one, with the project's version and libraries that load
only each other from its folder."""
from __future__ import annotations

import csv
import io
import subprocess
from importlib import metadata
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import wvad
from conftest import ENGINES, SAMPLE, SOURCE_ROOT, assert_same_bits

LENGTHS = [None, (10, 3), (2.5, 1.5)]
# The kernel takes whole lengths only; the module runs the fractional ones.
ENGINE_LENGTHS = [pytest.param(engine, lengths, id=f"{engine}-" + ("defaults" if lengths is None else "%s/%s" % lengths))
                  for engine in ENGINES for lengths in LENGTHS if engine == "module" or lengths != (2.5, 1.5)]


def program_plots(program: Path, lengths) -> dict:
    args = [str(program), str(SAMPLE)]
    if lengths is not None:
        args += ["--sum", str(lengths[0]), "--avg", str(lengths[1])]
    # Only the CSV on standard output counts; whatever goes to standard error may change.
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    rows = list(csv.reader(io.StringIO(done.stdout.decode("utf-8"))))
    assert rows[0] == ["time", *wvad.PLOT_NAMES]
    return {name: np.array([float(row[i + 1]) if row[i + 1] else np.nan for row in rows[1:]])
            for i, name in enumerate(rows[0][1:])}


@pytest.mark.parametrize("engine, lengths", ENGINE_LENGTHS)
def test_compute_and_frame_equal_the_program(wvad_program, sample_bars, engine, lengths):
    expected = program_plots(wvad_program, lengths)
    keywords = {"engine": engine} if lengths is None else {"sum_length": lengths[0], "avg_length": lengths[1],
                                                           "engine": engine}

    lines = wvad.compute(*sample_bars.values(), **keywords)
    for name, values in zip(wvad.PLOT_NAMES, lines):
        assert_same_bits(values, expected[name], name)

    df = pd.DataFrame({name.upper() if i % 2 else name.title(): values
                       for i, (name, values) in enumerate(sample_bars.items())},
                      index=pd.date_range("2021-01-04", periods=len(sample_bars["open"]), name="date"))
    out = wvad.frame(df.assign(extra="ignored"), **keywords)
    assert list(out.columns) == list(wvad.PLOT_NAMES)
    assert out.index.equals(df.index)
    for name in wvad.PLOT_NAMES:
        assert_same_bits(out[name].to_numpy(), expected[name], name)


def test_one_length_sets_both_with_the_other_default(sample_bars, engine):
    bars = sample_bars.values()
    assert_same_bits(wvad.compute(*bars, sum_length=12, engine=engine).wvad_avg,
                     wvad.compute(*bars, sum_length=12, avg_length=6, engine=engine).wvad_avg)
    assert_same_bits(wvad.compute(*bars, avg_length=6, engine=engine).wvad, wvad.compute(*bars, engine=engine).wvad)


def test_any_array_like_gives_the_same_values(sample_bars, engine):
    """Lists, integers and strided views are converted; the values do not move."""
    expected = wvad.compute(*sample_bars.values(), engine=engine).wvad
    as_lists = [list(values) for values in sample_bars.values()]
    assert_same_bits(wvad.compute(*as_lists, engine=engine).wvad, expected)
    strided = [np.repeat(values, 2)[::2] for values in sample_bars.values()]
    assert not strided[0].flags.c_contiguous
    assert_same_bits(wvad.compute(*strided, engine=engine).wvad, expected)
    whole = {k: np.round(v) for k, v in sample_bars.items()}
    assert_same_bits(wvad.compute(*(v.astype(np.int64) for v in whole.values()), engine=engine).wvad,
                     wvad.compute(*whole.values(), engine=engine).wvad)


def test_installed_package_with_the_project_version():
    package = Path(wvad.__file__).resolve().parent
    assert SOURCE_ROOT / "python" not in package.parents, "testing the source tree, not the installed package"
    assert (package / "libwvad.so").is_file()
    # The extension's version comes through CMake, the distribution's through setup.py.
    version = (SOURCE_ROOT / "VERSION").read_text(encoding="utf-8").strip()
    assert (wvad.__version__, metadata.version("wvad")) == (version, version)



def test_installed_libraries_look_only_beside_themselves():
    """Each shipped library's RUNPATH is its own folder: no build folder, and no
    empty entry, which the loader would search as the working directory."""
    package = Path(wvad.__file__).resolve().parent
    libraries = sorted(package.glob("*.so"))
    assert [path.name for path in libraries if not path.name.startswith("_wvad")] == ["libSysFuncs.so", "libwvad.so"]
    for library in libraries:
        dynamic = subprocess.run(["readelf", "-d", str(library)], stdout=subprocess.PIPE, check=True, text=True).stdout
        runpaths = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(RUNPATH)" in line]
        assert runpaths == ["$ORIGIN"], f"{library.name}: RUNPATH {runpaths}"
