#!/usr/bin/env python3
"""Draws a chart with wvad from bars made for one case and checks the SVG.

Usage: check_svg_chart.py CASE WORK COMMAND...   (COMMAND runs wvad)

Every chart must parse as XML, carry only finite coordinates, and label each
value axis with numbers that read back and sit where their value belongs.
"""
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
HEADER = "Date,Open,High,Low,Close,Volume\n"
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def rows(prices, times=None):
    """CSV bars whose open, high, low and close are each price given."""
    times = times or [f"2024-01-{day:02d}" for day in range(2, 2 + len(prices))]
    return HEADER + "".join(f"{t},{p},{p},{p},{p},10\n" for t, p in zip(times, prices))


def million_minutes():
    """A million one-minute bars of a seeded random walk, with one spike."""
    import random
    random.seed(12)
    lines = ["Time,Open,High,Low,Close,Volume\n"]
    price, start = 50.0, 1704186000
    for i in range(1_000_000):
        close = max(1.0, price + random.uniform(-0.05, 0.05))
        high = max(price, close) + (500 if i == 654_321 else 0.01)
        lines.append(f"{start + 60 * i},{price:.2f},{high:.2f},{min(price, close) - 0.01:.2f},{close:.2f},"
                     f"{random.randint(1, 5000)}\n")
        price = close
    return "".join(lines)


# name: (input file name as bytes, its text, a check of the SVG text)
CASES = {
    # One unit in the last place apart: the axis steps must stay wider than a double's spacing.
    "one_ulp": (b"ulp.csv", lambda: rows(["100000000", "100000000.00000001"]), None),
    "flat_1e17": (b"flat.csv", lambda: rows(["1e17"] * 3), None),
    "prices_1e60": (b"huge.csv", lambda: rows(["1e60", "3e60", "2e60"]),
                    lambda svg: "e60<" in svg or fail("no tick label near 1e60")),
    "time_ends": (b"ends.csv",
                  lambda: "Time,Open,High,Low,Close,Volume\n"
                          "-9223372036854775808,1,2,1,2,10\n9223372036854775807,1,2,1,2,10\n",
                  lambda svg: ">-292277022657-01-27 08:29<" in svg or fail("no label for the earliest time")),
    # A Latin-1 name with a control character: replaced, and the title still there.
    "latin1_name": (b"caf\xe9\x01<&>.csv", lambda: rows(["10", "11", "12"]),
                    lambda svg: "caf\ufffd\ufffd&lt;&amp;&gt;.csv" in svg or fail("file name not replaced")),
    "million_bars": (b"million.csv", million_minutes, None),
}


def fail(message):
    sys.exit(f"check_svg_chart: {message}")


def finite_numbers(root):
    for element in root.iter():
        for name, value in element.attrib.items():
            if re.search(r"nan|inf", value, re.IGNORECASE) and name not in ("class", "style"):
                fail(f"<{element.tag}> {name}=\"{value}\" is not finite")


def check_value_axes(root):
    """Each pane's labels: numbers that read back, in order, at heights linear in their value."""
    frames = [(float(r.get("y")), float(r.get("y")) + float(r.get("height")))
              for r in root.iter(SVG + "rect") if r.get("class") == "frame"]
    if len(frames) != 3:
        fail(f"{len(frames)} panes, expected price, volume and WVAD")
    labels = [(float(t.get("y")) - 4, t.text) for t in root.iter(SVG + "text")
              if t.get("class") == "tick" and t.get("text-anchor") == "end"]
    for top, bottom in frames:
        ticks = [(y, float(text.replace(",", ""))) for y, text in labels if top - 0.5 <= y <= bottom + 0.5]
        if len(ticks) < 2:
            fail(f"pane {top}-{bottom}: {len(ticks)} value labels")
        values = [v for _, v in ticks]
        if not all(math.isfinite(v) for v in values) or len(set(values)) != len(values):
            fail(f"pane {top}-{bottom}: labels {values}")
        (y0, v0), (y1, v1) = ticks[0], ticks[-1]
        for y, v in ticks:
            expected = y0 + (v - v0) / (v1 - v0) * (y1 - y0)
            if abs(expected - y) > 0.25:
                fail(f"pane {top}-{bottom}: label {v} at {y}, its value belongs at {expected:.2f}")


def check_time_labels(root):
    for text in root.iter(SVG + "text"):
        for hour, minute in re.findall(r"\b(\d\d):(\d\d)\b", text.text or ""):
            if int(hour) > 23 or int(minute) > 59:
                fail(f"time label {text.text!r}")


def main():
    case, work, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    name, make_text, check = CASES[case]
    bars = os.path.join(os.fsencode(work), name)
    with open(bars, "w", encoding="ascii", newline="") as file:
        file.write(make_text())
    chart = os.path.join(work, "chart.svg")
    done = subprocess.run([*command, bars, "--chart", chart, "--out", os.path.join(work, "plots.csv")],
                          capture_output=True, timeout=600)
    if done.returncode != 0:
        fail(f"wvad exited {done.returncode}: {done.stderr.decode(errors='replace')}")
    size = os.path.getsize(chart)
    if size >= 1_000_000:
        fail(f"chart of {size} bytes")
    with open(chart, "rb") as file:
        data = file.read()
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        fail(f"not well-formed XML: {error}")
    finite_numbers(root)
    check_time_labels(root)
    if check:
        check(data.decode("utf-8"))
    check_value_axes(root)


if __name__ == "__main__":
    main()
