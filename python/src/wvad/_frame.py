"""The module over a pandas DataFrame of bars."""
from __future__ import annotations

from typing import TYPE_CHECKING, Any, Dict, Optional

from . import _checks
from ._compute import compute_named
from ._native import PLOT_NAMES

if TYPE_CHECKING:
    import pandas


def _pandas() -> Any:
    try:
        import pandas
    except ImportError:
        raise ImportError("wvad.frame needs pandas (pip install pandas, or Debian's python3-pandas)") from None
    return pandas


def _price_labels(df: "pandas.DataFrame") -> Dict[str, Any]:
    """The column label of each price field, matched in any letter case."""
    found: Dict[str, Any] = {}
    for label in df.columns:
        if not isinstance(label, str):
            continue
        field = label.lower()
        if field not in _checks.PRICE_FIELDS:
            continue
        if field in found:
            raise ValueError(f"frame: columns {found[field]!r} and {label!r} both name {field}")
        found[field] = label
    missing = [field for field in _checks.PRICE_FIELDS if field not in found]
    if missing:
        have = ", ".join(repr(label) for label in df.columns) or "none"
        raise ValueError(f"frame: no {'/'.join(missing)} column (columns: {have})")
    return found


def frame(
    df: "pandas.DataFrame",
    sum_length: Optional[float] = None,
    avg_length: Optional[float] = None,
) -> "pandas.DataFrame":
    """frame(df, sum_length=None, avg_length=None) -> pandas.DataFrame

    Evaluates the WVAD module over the bars of a DataFrame, one bar per row,
    as ``wvad.compute`` does.

    df
        A DataFrame with open, high, low, close and volume columns, their
        names in any letter case; other columns are ignored.
    sum_length, avg_length
        As for ``compute``.

    Returns a DataFrame with the input's index and one column per plot, named
    as the module names them: ``WVAD``, ``WVAD Avg`` and ``零线`` (the zero
    line).

    Raises TypeError when ``df`` is not a DataFrame or a column is not numeric,
    ValueError when a price column is missing or named twice.
    """
    pandas = _pandas()
    if not isinstance(df, pandas.DataFrame):
        raise TypeError(f"frame: expected a pandas DataFrame, got {type(df).__name__}")
    labels = _price_labels(df)
    columns = [(f"column {labels[field]!r}", df[labels[field]].to_numpy()) for field in _checks.PRICE_FIELDS]
    lines = compute_named(columns, sum_length, avg_length)
    return pandas.DataFrame(dict(zip(PLOT_NAMES, lines)), index=df.index)
