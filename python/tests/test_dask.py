"""wvad.dask.frame on the synchronous scheduler and on a cluster of worker
processes gives, to the bit, what one process gives with by=, whatever the
rows' order and partitioning; its argument checks; the package without Dask."""
from __future__ import annotations

import importlib.util
import re
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import wvad
import wvad.dask
from conftest import SOURCE_ROOT, assert_same_bits

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("dask.distributed")

LENGTHS = {"sum_length": 10, "avg_length": 3}


@pytest.fixture(scope="module")
def example():
    found = importlib.util.spec_from_file_location("dask_symbols", SOURCE_ROOT / "python" / "examples" / "dask_symbols.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def bars(example) -> pd.DataFrame:
    """60 symbols' daily bars ordered by date, as a daily feed gives them."""
    bars = example.synthetic_bars(symbols=60, bars=250)
    assert bars["date"].is_monotonic_increasing and bars["symbol"].iloc[0] != bars["symbol"].iloc[1]
    return bars


def assert_equals_one_process(result: pd.DataFrame, bars: pd.DataFrame, keeps_index: bool, **options) -> None:
    """Each row's values equal wvad.frame(..., by="symbol") over all the bars in one process."""
    one = wvad.frame(bars.set_index("date"), by="symbol", **options)
    expected = bars[["symbol", "date"]].assign(**{name: one[name].to_numpy() for name in wvad.PLOT_NAMES})
    result = result.reset_index() if "symbol" not in result.columns else result
    order = ["symbol", "date"]
    got, want = (table.sort_values(order, kind="stable") for table in (result, expected))
    assert len(got) == len(want)
    for column in order:
        assert (got[column].to_numpy() == want[column].to_numpy()).all(), column
    if keeps_index:
        assert (got.index.to_numpy() == want.index.to_numpy()).all()
    for name in wvad.PLOT_NAMES:
        assert_same_bits(got[name].to_numpy(), want[name].to_numpy(), name)


def whole_symbols_per_partition(bars: pd.DataFrame) -> "dd.DataFrame":
    """Partitions of whole symbols (as files written a group of symbols
    each), each symbol's rows newest first."""
    newest_first = bars.iloc[::-1]
    codes = newest_first["symbol"].str[1:].astype(int)
    return dd.concat([dd.from_pandas(newest_first[codes % 4 == part], npartitions=1) for part in range(4)])


@pytest.mark.parametrize("layout", ["column", "index with divisions", "index without divisions", "partitioned"])
@pytest.mark.parametrize("options", [LENGTHS, {"engine": "module", "warmup": "nan"}], ids=["10-3", "module-nan"])
def test_synchronous_equals_one_process(bars, layout, options):
    if layout == "column":
        ddf, extra = dd.from_pandas(bars, npartitions=7, sort=False), {}
    elif layout == "index with divisions":  # sorted on the symbol alone: each symbol's days scrambled
        ddf, extra = dd.from_pandas(bars.set_index("symbol"), npartitions=5, sort=True), {}
    elif layout == "index without divisions":
        ddf, extra = dd.from_pandas(bars.set_index("symbol"), npartitions=5, sort=False), {}
    else:
        ddf, extra = whole_symbols_per_partition(bars), {"partitioned": True}
    lazy = wvad.dask.frame(ddf, by="symbol", time="date", **options, **extra)
    result = lazy.compute(scheduler="synchronous")
    assert list(result.columns) == (["date"] if "index" in layout else ["symbol", "date"]) + list(wvad.PLOT_NAMES)
    assert result.dtypes.equals(lazy._meta.dtypes)
    assert_equals_one_process(result, bars, keeps_index=layout in ("column", "partitioned"), **options)


def test_the_symbol_and_time_columns_keep_their_dtypes(bars):
    """A categorical symbol and times in a zone come back as they went in,
    the dtypes of the graph's meta, with the values of plain columns."""
    zoned = bars.assign(symbol=bars["symbol"].astype("category"), date=bars["date"].dt.tz_localize("Asia/Shanghai"))
    lazy = wvad.dask.frame(dd.from_pandas(zoned, npartitions=3), **LENGTHS)
    result = lazy.compute(scheduler="synchronous").sort_index()
    assert result.dtypes.equals(lazy._meta.dtypes)
    assert (result["symbol"] == bars["symbol"]).all() and (result["date"] == zoned["date"]).all()
    plain = wvad.dask.frame(dd.from_pandas(bars, npartitions=3), **LENGTHS).compute(scheduler="synchronous").sort_index()
    for name in wvad.PLOT_NAMES:
        assert_same_bits(result[name].to_numpy(), plain[name].to_numpy(), name)


def test_cluster_of_worker_processes_equals_one_process(example, bars):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        result = example.wvad_by_symbol(bars, partitions=8, **LENGTHS).compute()
    assert_equals_one_process(result, bars, keeps_index=True, **LENGTHS)


@pytest.mark.parametrize("change, arguments, error, message", [
    (None, {"ddf": "pandas"}, TypeError, "ddf: expected a Dask DataFrame, got DataFrame"),
    (None, {"by": "ticker"}, ValueError, "by='ticker' is neither a column nor the index's name"),
    (None, {"time": "day"}, ValueError, "time='day' is not a column"),
    ("dates as text", {}, TypeError, "time='date': the column holds object data"),
    ("no volume", {}, ValueError, "wvad.dask.frame: no volume column (columns: 'symbol', 'date', 'open'"),
    (None, {"sum_length": 2.5}, ValueError, "sum_length: 2.5 is not a whole number"),
    (None, {"engine": "gpu"}, ValueError, "engine: expected 'arrays' or 'module', got 'gpu'"),
    (None, {"warmup": "drop"}, ValueError, "warmup: expected 'keep' or 'nan', got 'drop'"),
    (None, {"npartitions": 0}, ValueError, "npartitions: expected a whole number of 1 or more, got 0"),
])
def test_bad_arguments_are_refused_before_any_work(bars, change, arguments, error, message):
    table = bars.head(50)
    if change == "dates as text":
        table = table.assign(date=table["date"].astype(str))
    elif change == "no volume":
        table = table.drop(columns="volume")
    arguments = dict(arguments)
    ddf = table if arguments.pop("ddf", None) == "pandas" else dd.from_pandas(table, npartitions=2)
    with pytest.raises(error, match=re.escape(message)):
        wvad.dask.frame(ddf, **arguments)


def test_a_repeated_time_within_a_symbol_names_the_symbol_and_time(bars):
    table = bars.head(120)
    twice = pd.concat([table, table[table["symbol"] == "S0007"].head(1)], ignore_index=True)
    lazy = wvad.dask.frame(dd.from_pandas(twice, npartitions=3), **LENGTHS)
    with pytest.raises(ValueError, match="^wvad.dask.frame: symbol 'S0007' has two bars at 2020-01-01 in column "
                                         "'date'; each time may hold one bar$"):
        lazy.compute(scheduler="synchronous")


@pytest.mark.parametrize("engine", ["arrays", "module"])
def test_a_bar_breaking_a_rule_names_its_symbol_and_time(bars, engine):
    table = bars.head(120).copy()
    row = table.index[table["symbol"] == "S0003"][1]
    table.loc[row, "volume"] = -1.0
    lazy = wvad.dask.frame(dd.from_pandas(table, npartitions=3), **LENGTHS, engine=engine)
    with pytest.raises(ValueError, match=r"^wvad.dask.frame: the bar of 'S0003' at 2020-01-02: volume -1\.0 is "
                                         r"negative$"):
        lazy.compute(scheduler="synchronous")


def test_the_package_works_without_dask():
    code = ("import sys; sys.modules['dask'] = None\n"
            "import wvad, wvad.dask\n"
            "try:\n    wvad.dask.frame(None)\n"
            "except ImportError as error:\n    print(error)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True, cwd=SOURCE_ROOT / "python" / "tests")
    assert done.stdout.startswith("wvad.dask needs Dask")
