// The viewer's input: the keyboard (arrows pan, + and - zoom, Home and End),
// the crosshair, the wheel, drags and pinches, and a new size.

export function followInput(page) {
  const { count, container, legend, controls, chart: parts, view } = page;
  const { chart, scale, drawn, axis } = parts;
  const { reach, viewNow, setView, followView } = view;

  // In bars of the file: at least ten shown, none before the first, the last within reach.
  // The library may hold a range given to it until its next frame: keys
  // pressed before that move on from the view the last one asked for, not
  // from the one still shown (End and then arrows within a frame once left
  // the view a step or more short of the end).
  let keyView = null;
  function moveTo(from, to) {
    const span = Math.min(Math.max(to - from, Math.min(10, count)), reach());
    from = Math.max(0, Math.min(from, reach() - span));
    setView(from, from + span, false);
    legend.showLastUnlessHovering();
    if (!keyView) requestAnimationFrame(() => { keyView = null; });
    keyView = { from, to: from + span };
  }
  container.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const { from, to } = keyView || viewNow(), span = to - from;
    const step = Math.max(1, Math.round(span * (event.shiftKey ? 0.5 : 0.1)));
    const zoom = (factor) => moveTo(to - span * factor, to);
    switch (event.key) {
      case 'ArrowLeft': moveTo(from - step, to - step); break;
      case 'ArrowRight': moveTo(from + step, to + step); break;
      case '+': case '=': case 'ArrowUp': zoom(0.8); break;
      case '-': case '_': case 'ArrowDown': zoom(1.25); break;
      case 'Home': moveTo(0, span); break;
      case 'End': moveTo(reach() - span, reach()); break;
      case 'x': case 'X': controls.setExact(!legend.exact); break;
      default: return;
    }
    event.preventDefault();
  });

  chart.subscribeCrosshairMove((param) => {
    const at = param.logical;
    legend.hovering = at !== undefined && at !== null && at >= 0 && at < drawn.last - drawn.first;
    legend.show(legend.hovering ? drawn.first + Math.round(at) : legend.lastShown());
  });
  // The wheel, a drag or a pinch moved the view: the level and slice follow
  // it, once the library has finished with the input. It tells of the range
  // in the middle of a zoom (the bars' spacing set, the offset under the
  // cursor not yet), and a new interval given to it then had that offset
  // reckoned in the old interval's bars: the view jumped to three or four
  // times its width, into the next interval but one, on a second slice.
  const state = { followEnd: true, whole: false };
  let following = false, resizedMeanwhile = false, resizing = false;
  scale.subscribeVisibleLogicalRangeChange(() => {
    if (parts.reconciling) return;
    resizedMeanwhile ||= resizing;
    if (following) return;
    following = true;
    queueMicrotask(() => {
      following = false;
      const shown = followView(true);
      legend.showLastUnlessHovering();
      keepAxisWidth();
      if (!resizedMeanwhile) {
        state.followEnd = shown.to >= count - 1.5;
        state.whole = state.followEnd && shown.from <= 0.5;
      }
      resizedMeanwhile = false;
    });
  });
  function keepAxisWidth() {
    const width = chart.priceScale('right').width();
    if (!axis.widen(width)) return;
    chart.applyOptions({ rightPriceScale: { minimumWidth: width } });
    controls.fitViewMax();
  }
  // A new size keeps the last bar in view if it was, and the whole history if it was.
  scale.subscribeSizeChange(() => {
    if (!state.followEnd) return;
    resizing = true;
    requestAnimationFrame(() => {
      const { from, to } = viewNow();
      if (state.whole) scale.fitContent();
      else setView(reach() - (to - from), reach(), false);
      resizing = false;
    });
  });
  // Whether the whole history is in view: it stays so as the chart's size changes.
  return { wholeInView: (whole) => { state.whole = whole; } };
}
