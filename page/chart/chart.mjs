// The chart: the library's chart, its series, and what it holds of them.

import { axisMeasure, axisPriceTextOf, paddedAxis, reservedAxisWidth } from './axis.mjs';
import { compactVolume } from './numbers.mjs';
import { tickMarkOf } from './time.mjs';

// Bars the library is given at most, whatever the view.
export const SLICE_MAX = 3000;
// Bars of room right of the last one.
export const RIGHT_OFFSET = 4;

function zeroThroughout(values) {
  for (let i = 0; i < values.length; ++i) if (values[i] !== 0 && !Number.isNaN(values[i])) return false;
  return true;
}

// The chart of `page` (its bars, plots, intervals, clock and formats) in
// `page.container`.
export function chartOf(page) {
  const { Charts, bars, count, plots, roles, intervals, clock, format, warm, container } = page;
  const { indexOf, startOf } = intervals;
  const axisPriceText = axisPriceTextOf(page.priceDecimals);
  // The chart's text in the page's own font, found already for the legend:
  // the library's list of fonts, none of them here, costs the first drawing
  // a lookup of each.
  const fontFamily = getComputedStyle(container).fontFamily;
  const axisText = axisMeasure(fontFamily);
  const axisReserve = reservedAxisWidth({ bars, largest: page.largest, plotText: format.text, axisPriceText,
    measure: axisText });
  // The labels are padded after the chart's setup, to the axis's width as it is kept.
  const axis = paddedAxis(axisText, axisReserve);
  const chart = Charts.createChart(container, {
    rightPriceScale: { minimumWidth: axisReserve },
    layout: { fontSize: 12, fontFamily, panes: { enableResize: true },
      attributionLogo: true },
    crosshair: { mode: Charts.CrosshairMode.Normal },
    localization: { timeFormatter: (t) => clock.clockText(t) },
    timeScale: {
      timeVisible: !bars.daily, secondsVisible: clock.hasSeconds, tickMarkFormatter: tickMarkOf(Charts.TickMarkType.DayOfMonth),
      rightOffset: RIGHT_OFFSET,
      // The first bar stays at the left edge, the last within reach at the
      // right; zoomed all the way out, every bar shows.
      fixLeftEdge: true, fixRightEdge: true,
      enableConflation: false, minBarSpacing: Math.min(0.5, 1000 / Math.max(Math.min(count, SLICE_MAX), 1)),
    },
    // The keyboard is the chart's own: the page handles its keys.
    handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
  });

  const scale = chart.timeScale();
  // No border: it is the body's own colour, and the library draws it as
  // four more rectangles a candle.
  const candles = chart.addSeries(Charts.CandlestickSeries, {
    priceFormat: { type: 'custom', formatter: axis.padded(axisPriceText), minMove: Math.pow(10, -page.priceDecimals) },
    borderVisible: false,
  }, 0);
  const volume = chart.addSeries(Charts.HistogramSeries, {
    // No value label: the translucent bars' colour would not carry its text at 4.5:1; the legend has it.
    priceFormat: { type: 'custom', formatter: axis.padded(compactVolume), minMove: 1 }, priceLineVisible: false,
    lastValueVisible: false,
  }, 1);

  // The module's plots. A plot that is zero throughout, beside one that is
  // not, is the zero line: a price line at 0 draws it without a million
  // points of its own.
  const lines = plots.map((plot, index) => ({
    name: plot.name, values: plot.values, index,
    zero: page.largest > 0 && zeroThroughout(plot.values), series: null, priceLine: null,
    // WVAD's warm-up is data.warmUp bars; the others average it, so theirs
    // lasts until no warm-up bar is in their window.
    warmUp: () => index === roles.wvad ? warm.wvad : warm.average,
  }));

  // What the library holds: bars first..last - 1 of one level; its logical
  // index i is the level's bar first + i.
  const drawn = { level: intervals.identity, first: 0, last: 0 };
  // The autoscale of the plots' pane leaves the warm-up out: a merged bar
  // that holds a warm-up bar too.
  function autoscaleOf(line) {
    return (original) => {
      const range = scale.getVisibleLogicalRange();
      if (!range) return original();
      const { level, first, last } = drawn;
      const after = line.warmUp() > 0 ? indexOf(level, line.warmUp() - 1) + 1 : 0;
      const from = Math.max(after, first + Math.floor(range.from)), to = Math.min(last - 1, first + Math.ceil(range.to));
      let min = Infinity, max = -Infinity;
      const values = level.plots[line.index];
      for (let i = from; i <= to; ++i) {
        const v = values[i];
        if (v < min) min = v;
        if (v > max) max = v;
      }
      return min <= max ? { priceRange: { minValue: min, maxValue: max } } : original();
    };
  }
  const plotFormat = () => ({ type: 'custom', formatter: axis.padded(format.text), minMove: Math.pow(10, -format.decimals) });
  // The plots' lines are 2 px wide while their points are at least 3 px
  // apart, 1 px when closer (fitLineWidth, as the view changes).
  let lineWidth = 2;
  // Added last first: the library draws later series on top, and WVAD goes above its average.
  for (const line of [...lines].reverse().filter((l) => !l.zero))
    line.series = chart.addSeries(Charts.LineSeries, {
      lineWidth, priceLineVisible: false, priceFormat: plotFormat(), autoscaleInfoProvider: autoscaleOf(line),
    }, 2);
  const carrier = lines.find((l) => l.series);
  for (const line of lines.filter((l) => l.zero))
    if (carrier) line.priceLine = carrier.series.createPriceLine({ price: 0, lineWidth: 1,
      lineStyle: Charts.LineStyle.Dashed, axisLabelVisible: false, title: '' });

  const parts = {
    chart, scale, candles, volume, lines, drawn, axis, plotFormat,
    // True while the page gives the library data or a range: the library
    // tells of its range as they change, which is not a move of the view.
    reconciling: false,
    // The lines alone drawn again, over the same slice.
    setLines() {
      const { level, first, last, times } = drawn;
      const outer = parts.reconciling;
      parts.reconciling = true;
      try {
        for (const line of lines) {
          if (!line.series) continue;
          const values = level.plots[line.index], points = new Array(last - first);
          for (let k = 0; k < points.length; ++k) {
            const v = values[first + k];
            points[k] = Number.isNaN(v) ? { time: times[k] } : { time: times[k], value: v };
          }
          line.series.setData(points);
        }
      } finally {
        parts.reconciling = outer;
      }
    },
    // Bars first..last - 1 of `level` given to the library.
    setSlice(level, first, last) {
      intervals.freshen(level, first, last);
      const n = last - first;
      Object.assign(drawn, { level, first, last, times: new Float64Array(n) });
      const candleData = new Array(n), volumeData = new Array(n), points = lines.map(() => new Array(n));
      const { upVolume, downVolume } = page.colours;
      // The library reads times as UTC: each bar's time moved by its zone's
      // offset draws the zone's clock. A clock set back repeats an hour; a bar
      // there is put a second after the one before, as the library needs.
      let before = -Infinity;
      for (let k = 0; k < n; ++k) {
        const g = first + k;
        const t = Math.max(level.time[g] + (bars.daily ? 0 : clock.offsetAt(startOf(level, g))), before + 1);
        before = t;
        drawn.times[k] = t;
        candleData[k] = { time: t, open: level.open[g], high: level.high[g], low: level.low[g], close: level.close[g] };
        volumeData[k] = { time: t, value: level.volume[g], color: level.close[g] >= level.open[g] ? upVolume : downVolume };
        for (const line of lines) {
          if (!line.series) continue;
          const v = level.plots[line.index][g];
          points[line.index][k] = Number.isNaN(v) ? { time: t } : { time: t, value: v };
        }
      }
      const outer = parts.reconciling;
      parts.reconciling = true;
      try {
        candles.setData(candleData);
        volume.setData(volumeData);
        for (const line of lines) if (line.series) line.series.setData(points[line.index]);
      } finally {
        parts.reconciling = outer;
      }
    },
    // Closer than 3 px a point, a 2 px line only covers its neighbours, and
    // the canvas's stroking of its round joins is a large part of a wheel
    // step's drawing at a pixel or two a bar.
    fitLineWidth(pixelsPerBar) {
      const width = pixelsPerBar >= 3 ? 2 : 1;
      if (width === lineWidth) return;
      lineWidth = width;
      for (const line of lines) if (line.series) line.series.applyOptions({ lineWidth });
    },
    applyColours() {
      const colours = page.colours;
      chart.applyOptions({
        layout: { background: { color: colours.background }, textColor: colours.text,
          panes: { separatorColor: colours.border } },
        grid: { vertLines: { color: colours.grid }, horzLines: { color: colours.grid } },
        timeScale: { borderColor: colours.border }, rightPriceScale: { borderColor: colours.border },
      });
      const { up, down } = colours;
      candles.applyOptions({ upColor: up, downColor: down, wickUpColor: up, wickDownColor: down });
      volume.applyOptions({ color: colours.upVolume });
      for (const line of lines) {
        line.colour = colours.lines[line.index % colours.lines.length];
        if (line.series) line.series.applyOptions({ color: line.colour });
        if (line.priceLine) line.priceLine.applyOptions({ color: colours.zero });
      }
    },
    // The warm-up, shaded in every pane: WVAD's first bars, and more lightly
    // in the plots' pane the average's bars that still take one of them in.
    shadeWarmUp() {
      for (const [index, spans] of [[0, () => [[warm.wvad, page.colours.warmUp]]],
        [1, () => [[warm.wvad, page.colours.warmUp]]],
        [2, () => [[warm.wvad, page.colours.warmUp], [warm.average, page.colours.averageWarmUp]]]])
        if (chart.panes()[index]) chart.panes()[index].attachPrimitive(new WarmUpShade(spans));
    },
  };

  class WarmUpShade {
    constructor(spans) { this.spans = spans; }
    paneViews() { return [this]; }
    zOrder() { return 'bottom'; }
    renderer() {
      const scale = chart.timeScale();
      return {
        draw: (target) => target.useMediaCoordinateSpace(({ context, mediaSize }) => {
          let left = 0;
          for (const [bars, colour] of this.spans()) {
            if (bars <= 0) continue;
            // The library places whole bars only: the edge is half a bar past the
            // last bar drawn that holds a warm-up bar.
            const at = indexOf(drawn.level, bars - 1) - drawn.first;
            if (at < 0) continue;
            const last = scale.logicalToCoordinate(at), next = scale.logicalToCoordinate(at + 1);
            if (last === null || next === null) continue;
            const x = (last + next) / 2;
            const right = Math.min(mediaSize.width, Math.max(0, x));
            if (right > left) {
              context.fillStyle = colour;
              context.fillRect(left, 0, right - left, mediaSize.height);
            }
            left = Math.max(left, right);
          }
        }),
      };
    }
  }
  return parts;
}
