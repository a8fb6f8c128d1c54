// The view, in bars of the file. A view from raw bar `from` to `to`
// (fractions kept): the level that shows it in viewMax bars or fewer, a
// slice of it around the view, and the library's range in that slice.

import { RIGHT_OFFSET, SLICE_MAX } from './chart.mjs';
import { whenIdle } from './coarser.mjs';

export function viewOf(page) {
  const { count, intervals, chart: parts } = page;
  const { levels, positionOf, rawOf } = intervals;
  const { drawn, scale } = parts;
  const reach = () => count - 1 + RIGHT_OFFSET * (drawn.level.start ? count / drawn.level.count : 1);
  function viewNow() {
    const range = scale.getVisibleLogicalRange();
    if (!range) return { from: 0, to: count - 1 };
    const from = rawOf(drawn.level, drawn.first + range.from), to = rawOf(drawn.level, drawn.first + range.to);
    return { from: Math.max(from, -RIGHT_OFFSET), to: Math.min(to, reach()) };
  }
  function levelFor(from, to) {
    const current = levels.indexOf(drawn.level);
    for (let l = 0; intervals.levelAt(l); ++l) {
      const shown = positionOf(levels[l], to) - positionOf(levels[l], from);
      // A finer level only once it is well inside the limit: no flicker at its edge.
      if (shown <= (l < current ? intervals.viewMax * 0.8 : intervals.viewMax)) return levels[l];
    }
    return levels[levels.length - 1];
  }
  // The view in bars of `level` (a, b) and their count.
  function placeIn(level, from, to) {
    const a = Math.max(-RIGHT_OFFSET, Math.min(level.count - 1, positionOf(level, from)));
    const b = Math.max(a + 1, Math.min(level.count - 1 + RIGHT_OFFSET, positionOf(level, to)));
    return { a, b, span: Math.max(1, b - a) };
  }
  // `force`: true for a new slice whatever the view, false to set the
  // library's range even if the slice stays, undefined when the library
  // moved the view itself. `mayWait`: the wheel, a drag or a pinch moved it,
  // and another interval or slice may wait for the browser's idle time
  // (settleSoon).
  function setView(from, to, force, mayWait = false) {
    const level = levelFor(from, to);
    const { a, b, span } = placeIn(level, from, to);
    const { first, last } = drawn;
    const margin = Math.min(span, (SLICE_MAX - span) / 2);
    const fits = level === drawn.level && (first === 0 || a - first >= margin / 2) &&
      (last === level.count || last - b >= margin / 2);
    if (!fits && mayWait) {
      const held = placeIn(drawn.level, from, to);
      if (drawnCanShow(held)) {
        settleSoon();
        parts.fitLineWidth(scale.width() / held.span);
        return;
      }
    }
    parts.reconciling = true;
    try {
      if (!fits || force) {
        // A slice of SLICE_MAX bars whatever the span: a narrow view can be
        // widened or moved far before the library needs a new one.
        const reachOut = Math.max(100, (SLICE_MAX - span) / 2);
        const newFirst = Math.max(0, Math.floor(a - reachOut));
        const newLast = Math.max(newFirst + 1, Math.min(level.count, Math.ceil(b + reachOut) + 1));
        parts.setSlice(level, newFirst, newLast);
        scale.setVisibleLogicalRange({ from: a - newFirst, to: b - newFirst });
      } else if (force !== undefined) {
        scale.setVisibleLogicalRange({ from: a - first, to: b - first });
      }
    } finally {
      parts.reconciling = false;
    }
    parts.fitLineWidth(scale.width() / span);
  }
  // The wheel, a drag or a pinch: the library shows the view already, from
  // the slice it holds. Another interval or slice means new data for the
  // library and two frames of drawing; it waits for the browser's idle
  // time, as a map's sharper tiles do, while the slice drawn can show the
  // view with room to go on (the library stops a view at the edges of its
  // data) and at no more than twice the bars that suit the chart's width.
  function drawnCanShow({ a, b, span }) {
    const { level, first, last } = drawn;
    const room = span / 4;
    return span <= 2 * intervals.viewMax && (first === 0 || a - first >= room) && (last === level.count || last - b >= room);
  }
  let settling = false;
  function settleSoon() {
    if (settling) return;
    settling = true;
    whenIdle(() => {
      settling = false;
      followView();
      page.legend.showLastUnlessHovering();
    });
  }
  // The view the library shows now, from the interval and slice that suit
  // it; returns that view.
  function followView(mayWait = false) {
    const view = viewNow();
    setView(view.from, view.to, undefined, mayWait);
    return view;
  }
  return { reach, viewNow, setView, followView };
}
