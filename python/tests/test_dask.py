"""Many symbols on a Dask cluster of worker processes give, to the bit, what
one process gives symbol by symbol."""
from __future__ import annotations

import importlib.util

import pytest

import wvad
from conftest import SOURCE_ROOT, assert_same_bits

distributed = pytest.importorskip("dask.distributed")


def load_example():
    found = importlib.util.spec_from_file_location("dask_symbols", SOURCE_ROOT / "python" / "examples" / "dask_symbols.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def test_cluster_equals_one_process():
    example = load_example()
    bars = example.synthetic_bars(symbols=200, bars=300)
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 4
        on_cluster = example.wvad_by_symbol(bars, partitions=16, sum_length=10, avg_length=3).compute()

    one_process = bars.groupby("symbol", group_keys=False).apply(
        lambda group: wvad.frame(group, sum_length=10, avg_length=3))
    assert list(on_cluster.index) == list(bars["symbol"])
    for name in wvad.PLOT_NAMES:
        assert_same_bits(on_cluster[name].to_numpy(), one_process[name].to_numpy(), name)
