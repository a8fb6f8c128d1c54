(function () {
  'use strict';
  const Charts = window.LightweightCharts;
  const data = JSON.parse(document.getElementById('wvad-bars').textContent);

  // --- the bars and plots, decoded from the page's compact form -------------
  // Every value is the double the program read or computed, bit for bit.

  function bytesOfBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  // Little-endian float64, the order of every machine that runs a browser.
  const float64Of = (text) => new Float64Array(bytesOfBase64(text).buffer);

  // LEB128 varints, zigzag for the signed: exact up to 2^53 in a double.
  // Read straight into typed arrays, each value where it goes: no list of
  // millions of numbers between the bytes and the columns.
  const varintCount = (bytes) => {
    let n = 0;
    for (let i = 0; i < bytes.length; ++i) n += (bytes[i] >> 7) ^ 1;
    return n;
  };
  function varints(bytes) {
    const values = new Float64Array(varintCount(bytes));
    let value = 0, weight = 1, at = 0;
    for (let i = 0; i < bytes.length; ++i) {
      const byte = bytes[i];
      value += (byte & 0x7f) * weight;
      if (byte & 0x80) { weight *= 128; continue; }
      values[at++] = value;
      value = 0;
      weight = 1;
    }
    return values;
  }

  function decodeBars() {
    const prices = data.prices, scale = prices.scale;
    const bytes = bytesOfBase64(prices.steps), count = varintCount(bytes) / 4;
    const time = new Float64Array(count);
    let t = data.times.first, at = 0;
    if (count > 0) time[at++] = t;
    for (let s = 0; s < data.times.steps.length; s += 2)
      for (let run = data.times.steps[s + 1], step = data.times.steps[s]; run > 0; --run) time[at++] = t += step;
    const columns = [new Float64Array(count), new Float64Array(count), new Float64Array(count), new Float64Array(count)];
    const [open, high, low, close] = columns;
    // The next zigzag varint of the steps.
    let next = 0;
    const step = () => {
      let value = 0, weight = 1, byte;
      do {
        byte = bytes[next++];
        value += (byte & 0x7f) * weight;
        weight *= 128;
      } while (byte & 0x80);
      return value % 2 ? -(value + 1) / 2 : value / 2;
    };
    // Whole steps: the open from the close before, the others from the open.
    let lastClose = 0;
    for (let i = 0; i < count; ++i) {
      const o = lastClose + step();
      open[i] = o / scale;
      high[i] = (o + step()) / scale;
      low[i] = (o + step()) / scale;
      lastClose = o + step();
      close[i] = lastClose / scale;
    }
    for (const [column, index, value] of prices.exact) columns[column][index] = value === null ? NaN : value;
    const volume = data.wholeVolumes !== undefined ? varints(bytesOfBase64(data.wholeVolumes))
      : Float64Array.from(data.volume, (v) => v === null ? NaN : v);
    return { time, open, high, low, close, volume, daily: data.daily, count };
  }

  const bars = decodeBars();
  const count = bars.count;
  // WVAD and WVAD Avg marked "byKernel" are computed here from the bars by the
  // kernel, which the program checked gives the very doubles it wrote.
  let barsAtOpen = null, computed = null, computeProblem = '';
  if (data.plots.some((plot) => plot.byKernel)) {
    try {
      barsAtOpen = WvadKernel.loadSync(document.getElementById('wvad-kernel').textContent).bars(bars);
      computed = barsAtOpen.evaluate(data.sumLength, data.averageLength);
    } catch (error) {
      computeProblem = `WVAD and WVAD Avg cannot be drawn: this browser could not run the page's kernel (${error.message}).`;
    }
  }
  function plotValues(plot, k) {
    if (plot.byKernel) return computed ? (k === 0 ? computed.wvad : computed.avg) : new Float64Array(count).fill(NaN);
    return plot.float64 !== undefined ? float64Of(plot.float64)
      : new Float64Array(count).fill(float64Of(plot.float64Throughout)[0]);
  }
  const plots = data.plots.map((plot, k) => ({ name: plot.name, values: plotValues(plot, k) }));

  // --- numbers as traders read them ----------------------------------------

  const priceDecimals = data.priceDecimals;
  const volumeDecimals = data.volumeDecimals;
  const grouped = (decimals) => new Intl.NumberFormat('en-US',
    { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  const volumeText = grouped(volumeDecimals).format;
  const compactVolume = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 2 }).format;
  const priceText = (v) => v.toFixed(priceDecimals);
  // WVAD and its average: five significant digits at the largest value drawn
  // after the warm-up, the same on the axis and in the legend.
  // The warm-up of the lengths shown: WVAD's and its average's.
  const warm = { wvad: data.warmUp, average: data.averageWarmUp };
  function largestOf(values, from, largest) {
    for (let i = from; i < values.length; ++i) {
      const v = Math.abs(values[i]);
      if (v > largest && v !== Infinity) largest = v; // a NaN is never larger
    }
    return largest;
  }
  function largestAfterWarmUp(which = plots) {
    let largest = 0;
    for (const plot of which) largest = largestOf(plot.values, warm.wvad, largest);
    return largest;
  }
  const decimalsFor = (largest) => largest > 0 ? Math.min(10, Math.max(0, 4 - Math.floor(Math.log10(largest)))) : 2;
  // The shipped lines' largest, kept for a return to the run's own lengths.
  const shippedLargest = largestAfterWarmUp(plots.slice(0, 2));
  // The other plots' largest (the zero line's): the lengths do not change them.
  const othersLargest = largestAfterWarmUp(plots.slice(2));
  const largest = Math.max(shippedLargest, othersLargest);
  let plotDecimals = decimalsFor(largest);
  let plotText = grouped(plotDecimals).format;
  const signed = (text, v) => (v > 0 ? '+' : '') + text;

  // The price axis's width for the widest label any interval or place will
  // show, reserved before the first paint: the library widens the axis when a
  // label does not fit, which makes every pane's canvas new, and the first
  // step into a coarser interval (volumes of merged bars) took 150-200 ms,
  // the next such step some 100. The library's own measure: the wider of its
  // crosshair labels at the pane's top and bottom, and 21 px of tick, padding
  // and border at 12 px, made even. Lengths changed in the page may widen it.
  const AXIS_EXTRA = 21;
  // Text as the library measures it on the axis: at 12 px, digits 2-9 read as 0s.
  function axisMeasure(family) {
    const context = document.createElement('canvas').getContext('2d');
    context.font = `12px ${family}`;
    return (text) => context.measureText(text.replace(/[2-9]/g, '0')).width;
  }
  const axisPriceText = (v) => (v < 0 ? '\u2212' : '') + Math.abs(v).toFixed(priceDecimals);
  function reservedAxisWidth(measure) {
    let high = -Infinity, low = Infinity, total = 0;
    for (let i = 0; i < count; ++i) {
      const h = bars.high[i], l = bars.low[i], v = bars.volume[i];
      if (h > high && h !== Infinity) high = h;
      if (l < low && l !== -Infinity) low = l;
      if (v > 0 && v !== Infinity) total += v;
    }
    // A pane's top is its data's highest plus 2/7 of their range, its bottom
    // the lowest less 1/7 (margins of 20% above, 10% below): WVAD up to 1.6
    // times its largest either side of zero, volumes below zero too.
    const texts = [plotText(largest * 1.6), plotText(-largest * 1.6)];
    if (high >= low) texts.push(axisPriceText(high + (high - low) / 2), axisPriceText(low - (high - low) / 2));
    // Volumes in compact form, all digits 8, up to the whole history's (a
    // merged bar holds at most that).
    for (let v = 8.8888; v < total * 1.5 && v < 1e300; v *= 10) texts.push(compactVolume(v), compactVolume(-v / 7));
    let widest = 0;
    for (const text of texts) widest = Math.max(widest, measure(text));
    const width = Math.ceil(AXIS_EXTRA + widest);
    return width + (width % 2);
  }
  // Every label on the price axis padded at its end to the axis's width. The
  // library draws the whole chart again, in two more frames, whenever a
  // pane's widest label grows (merged volumes, another slice's prices): 30-70
  // ms of a wheel step, and most of the first step into an interval. Figure,
  // thin and hair spaces, the widest first, to within a pixel or two; a label
  // wider than the axis stays as it is, and the axis widens for it.
  // The labels are drawn after the chart's setup, which measures and keeps
  // the axis's width (axisText, axisWidth).
  const PADS = ['\u2007', '\u2009', '\u200a'];
  const paddedLabels = new Map();
  const padded = (format) => (v) => {
    const text = format(v);
    let label = paddedLabels.get(text);
    if (label !== undefined) return label;
    label = text;
    const labelWidth = axisWidth - AXIS_EXTRA;
    let width = axisText(label);
    for (const pad of PADS)
      for (let wider = axisText(label + pad); wider > width && wider <= labelWidth; wider = axisText(label + pad)) {
        label += pad;
        width = wider;
      }
    if (paddedLabels.size >= 4096) paddedLabels.clear();
    paddedLabels.set(text, label);
    return label;
  };

  // --- time: UTC, the file's own clock, or the viewer's ---------------------

  const fileOffsets = data.offsets.length ? new Int32Array(count) : null;
  if (fileOffsets)
    data.offsets.forEach(([first, seconds], k) => {
      const end = k + 1 < data.offsets.length ? data.offsets[k + 1][0] : count;
      fileOffsets.fill(seconds, first, end);
    });
  const viewerZone = (Intl.DateTimeFormat().resolvedOptions().timeZone || 'local time');
  const zones = bars.daily ? ['utc'] : fileOffsets ? ['file', 'utc', 'local'] : ['utc', 'local'];
  let zone = zones[0];
  function offsetAt(i, which = zone) {
    if (which === 'file') return fileOffsets[i];
    if (which === 'local') return -new Date(bars.time[i] * 1000).getTimezoneOffset() * 60;
    return 0;
  }
  const two = (v) => String(v).padStart(2, '0');
  function offsetName(seconds) {
    if (seconds === 0) return 'UTC';
    const a = Math.abs(seconds);
    return 'UTC' + (seconds < 0 ? '\u2212' : '+') + two(Math.floor(a / 3600)) + ':' + two(Math.floor(a / 60) % 60);
  }
  // The zone's name for the axis: its offsets, with the viewer's zone named.
  function zoneName(which = zone) {
    if (which === 'utc') return 'UTC';
    const seen = new Set();
    const step = Math.max(1, Math.floor(count / 2000));
    for (let i = 0; i < count && seen.size < 3; i += step) seen.add(offsetAt(i, which));
    if (count > 0) seen.add(offsetAt(count - 1, which));
    const offsets = [...seen].sort((a, b) => a - b).map(offsetName).join(' / ');
    return which === 'local' ? `your time, ${viewerZone} (${offsets})` : `file's time (${offsets})`;
  }
  const dateText = (d) => String(d.getUTCFullYear()).padStart(4, '0') + '-' + two(d.getUTCMonth() + 1) + '-' +
    two(d.getUTCDate());
  // Plain loops over a million values, without a callback a value.
  function wholeMinutes(times) {
    for (let i = 0; i < times.length; ++i) {
      const t = times[i];
      if (Math.floor(t / 60) * 60 !== t) return false; // as t % 60 !== 0, and quicker
    }
    return true;
  }
  function zeroThroughout(values) {
    for (let i = 0; i < values.length; ++i) if (values[i] !== 0 && !Number.isNaN(values[i])) return false;
    return true;
  }
  const hasSeconds = !bars.daily && !wholeMinutes(bars.time);
  // Seconds as the wall clock reads them in the zone shown.
  function clockText(shifted) {
    const d = new Date(shifted * 1000);
    if (bars.daily) return dateText(d);
    return dateText(d) + ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) +
      (hasSeconds ? ':' + two(d.getUTCSeconds()) : '');
  }
  const barTimeText = (i) => bars.daily ? clockText(bars.time[i])
    : clockText(bars.time[i] + offsetAt(i)) + ' ' + offsetName(offsetAt(i));
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  // A day's mark names its month too: alone, "6" says nothing.
  const tickMark = (t, type) => {
    if (type !== Charts.TickMarkType.DayOfMonth) return null;
    const d = new Date(t * 1000);
    return months[d.getUTCMonth()] + ' ' + d.getUTCDate();
  };

  // --- coarser intervals, built as first needed ------------------------------
  // The library is given a few thousand bars at most: a long history is drawn
  // from the finest interval that shows the view in viewMax bars or fewer
  // (5m, 15m, 1h, 4h, 1D, 1W: those coarser than the file's own), and of that
  // interval only a slice around the view. Each bar drawn is the bars it
  // merges: the first open, the highest high, the lowest low, the last close,
  // the volumes summed, and the plots' values on its last bar.

  // At least PX_PER_BAR pixels of the chart's drawing width a bar, and at
  // most VIEW_MAX bars: more bars than that draw nothing more to see, and
  // every wheel or drag step costs the library and the canvas in proportion
  // to the bars in view. A narrow (phone's) chart draws coarser bars sooner.
  const PX_PER_BAR = 1, VIEW_MAX = 1250, VIEW_MIN = 100, SLICE_MAX = 3000;
  let viewMax = VIEW_MAX;
  const identity = {
    name: data.interval, count, start: null, time: bars.time, open: bars.open, high: bars.high, low: bars.low,
    close: bars.close, volume: bars.volume, plots: plots.map((p) => p.values),
  };
  const startOf = (level, i) => level.start ? level.start[i] : i;
  const endOf = (level, i) => (i + 1 < level.count ? startOf(level, i + 1) : count) - 1;
  // The level's bar that holds raw bar `raw`.
  function indexOf(level, raw) {
    if (!level.start) return Math.max(0, Math.min(count - 1, raw));
    let low = 0, high = level.count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (level.start[middle] <= raw) low = middle; else high = middle - 1;
    }
    return low;
  }
  // Raw bars as a level's position and back, fractions kept, so that a view
  // keeps its place as the level changes.
  function positionOf(level, raw) {
    if (!level.start) return raw;
    const inside = Math.max(0, Math.min(count - 1, Math.floor(raw)));
    const i = indexOf(level, inside), first = startOf(level, i), size = endOf(level, i) - first + 1;
    return i + (raw - first) / size;
  }
  function rawOf(level, position) {
    if (!level.start) return position;
    const i = Math.max(0, Math.min(level.count - 1, Math.floor(position)));
    const first = startOf(level, i), size = endOf(level, i) - first + 1;
    return first + (position - i) * size;
  }
  // Bars merged or read between a level's yields: some milliseconds, so that
  // a wheel turned while the levels are built waits no longer.
  const CHUNK = 1 << 16;
  function* merged(name, starts) {
    const n = starts.length;
    const level = { name, count: n, start: Int32Array.from(starts), time: new Float64Array(n), open: new Float64Array(n),
      high: new Float64Array(n), low: new Float64Array(n), close: new Float64Array(n), volume: new Float64Array(n),
      plots: plots.map(() => new Float64Array(n)), lastBar: new Int32Array(n) };
    const values = plots.map((p) => p.values);
    for (let g = 0, read = 0; g < n; ++g) {
      const first = starts[g], last = g + 1 < n ? starts[g + 1] - 1 : count - 1;
      read += last - first + 1;
      if (read >= CHUNK) {
        read = 0;
        yield;
      }
      let high = -Infinity, low = Infinity, volume = 0;
      for (let i = first; i <= last; ++i) {
        if (bars.high[i] > high) high = bars.high[i];
        if (bars.low[i] < low) low = bars.low[i];
        volume += bars.volume[i];
      }
      level.time[g] = bars.time[first];
      level.open[g] = bars.open[first];
      level.high[g] = high;
      level.low[g] = low;
      level.close[g] = bars.close[last];
      level.volume[g] = volume;
      level.lastBar[g] = last;
      for (let k = 0; k < plots.length; ++k) level.plots[k][g] = values[k][last];
    }
    // Other lengths drawn meanwhile: their values as the bars are drawn.
    if (plots.some((p, k) => p.values !== values[k])) markStale(level);
    return level;
  }
  // Each coarser level in turn, into `levels`.
  function* coarserLevels(levels) {
    // Periods on the file's own clock (UTC where it gave none); weeks from Monday.
    const clockOffset = (i) => fileOffsets ? fileOffsets[i] : 0;
    const periods = [[300, '5m'], [900, '15m'], [3600, '1h'], [14400, '4h'], [86400, '1D'], [604800, '1W']];
    for (const [seconds, name] of periods) {
      const coarser = levels[levels.length - 1];
      if (coarser.count <= VIEW_MIN) return;
      if (seconds <= data.intervalSeconds) continue;
      const starts = [];
      let before = NaN;
      for (let i = 0; i < count; ++i) {
        const period = Math.floor((bars.time[i] + clockOffset(i) + (seconds === 604800 ? 259200 : 0)) / seconds);
        if (period !== before) starts.push(i);
        before = period;
        if (i % CHUNK === CHUNK - 1) yield;
      }
      if (starts.length < coarser.count * 0.75) {
        levels.push(yield* merged(name, starts));
        yield;
      }
    }
    // Still too many: whole numbers of the coarsest bars.
    while (levels[levels.length - 1].count > VIEW_MIN) {
      const coarser = levels[levels.length - 1], starts = [];
      for (let g = 0; g < coarser.count; g += 4) starts.push(startOf(coarser, g));
      levels.push(yield* merged(`${coarser.name}\u00d74`, starts));
      yield;
    }
  }
  // The levels are built as they are first needed: the first view needs the
  // file's own bars alone, the rest follow after the first paint, as far as
  // the coarsest that shows the whole history in viewMax bars (further if
  // the chart narrows).
  const levels = [identity];
  const building = count > VIEW_MIN ? coarserLevels(levels) : null;
  let built = building === null;
  const enoughLevels = () => built || levels[levels.length - 1].count <= viewMax;
  // Level `l`, or undefined past the coarsest needed.
  function levelAt(l) {
    while (l >= levels.length && !enoughLevels()) built = building.next().done;
    return levels[l];
  }
  const allLevels = () => { levelAt(Infinity); return levels; };
  // In the browser's idle time, as much as each idle period holds: the frames
  // after the first paint come first, and a wheel turned meanwhile waits for
  // one chunk at most.
  const whenIdle = (task) => window.requestIdleCallback ? requestIdleCallback(task, { timeout: 500 }) : setTimeout(task, 0);
  function buildInTurn(deadline) {
    do {
      if (enoughLevels()) return;
      built = building.next().done;
    } while (deadline && deadline.timeRemaining() > 1);
    whenIdle(buildInTurn);
  }

  // --- colours: light or dark as the viewer's system is set ------------------
  // Text and labels at 4.5:1 or more against their background.

  const palettes = {
    light: {
      background: '#ffffff', text: '#241f31', muted: '#5e5c64', grid: '#f0f0f0', border: '#c0bfbc',
      up: '#1b7a4b', down: '#c01c28', upVolume: 'rgba(27,122,75,0.45)', downVolume: 'rgba(192,28,40,0.45)',
      lines: ['#1c5fb8', '#a34700', '#5e5c64', '#613583', '#1b7a4b'], zero: '#77767b',
      warmUp: 'rgba(36,31,49,0.09)', averageWarmUp: 'rgba(36,31,49,0.045)',
    },
    dark: {
      background: '#16161d', text: '#e8e6ee', muted: '#b0aeb8', grid: '#26262f', border: '#4a4955',
      up: '#4cc38a', down: '#ff8f96', upVolume: 'rgba(76,195,138,0.45)', downVolume: 'rgba(255,143,150,0.45)',
      lines: ['#78aef8', '#ffa657', '#c0bfbc', '#c4a5f5', '#4cc38a'], zero: '#9a99a3',
      warmUp: 'rgba(255,255,255,0.10)', averageWarmUp: 'rgba(255,255,255,0.05)',
    },
  };
  const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');
  let colours = darkQuery.matches ? palettes.dark : palettes.light;

  // --- the chart --------------------------------------------------------------

  const container = document.getElementById('chart');
  let scale = null;
  const rightOffset = 4;
  // The chart's text in the page's own font, found already for the legend:
  // the library's list of fonts, none of them here, costs the first drawing
  // a lookup of each.
  const fontFamily = getComputedStyle(container).fontFamily;
  const axisText = axisMeasure(fontFamily);
  const axisReserve = reservedAxisWidth(axisText);
  // The price axis as wide as it has been: narrower labels of another
  // interval or place would otherwise make every pane's canvas new again.
  let axisWidth = axisReserve;
  const chart = Charts.createChart(container, {
    rightPriceScale: { minimumWidth: axisReserve },
    layout: { fontSize: 12, fontFamily, panes: { enableResize: true },
      attributionLogo: true },
    crosshair: { mode: Charts.CrosshairMode.Normal },
    localization: { timeFormatter: (t) => clockText(t) },
    timeScale: {
      timeVisible: !bars.daily, secondsVisible: hasSeconds, tickMarkFormatter: tickMark, rightOffset,
      // The first bar stays at the left edge, the last within reach at the
      // right; zoomed all the way out, every bar shows.
      fixLeftEdge: true, fixRightEdge: true,
      enableConflation: false, minBarSpacing: Math.min(0.5, 1000 / Math.max(Math.min(count, SLICE_MAX), 1)),
    },
    // The keyboard is the chart's own: the page handles its keys.
    handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
  });

  scale = chart.timeScale();
  // No border: it is the body's own colour, and the library draws it as
  // four more rectangles a candle.
  const candles = chart.addSeries(Charts.CandlestickSeries, {
    priceFormat: { type: 'custom', formatter: padded(axisPriceText), minMove: Math.pow(10, -priceDecimals) },
    borderVisible: false,
  }, 0);
  const volume = chart.addSeries(Charts.HistogramSeries, {
    // No value label: the translucent bars' colour would not carry its text at 4.5:1; the legend has it.
    priceFormat: { type: 'custom', formatter: padded(compactVolume), minMove: 1 }, priceLineVisible: false,
    lastValueVisible: false,
  }, 1);

  // The module's plots. A plot that is zero throughout, beside one that is
  // not, is the zero line: a price line at 0 draws it without a million
  // points of its own.
  const lines = plots.map((plot, index) => ({
    name: plot.name, values: plot.values, index,
    zero: largest > 0 && zeroThroughout(plot.values), series: null, priceLine: null,
    // The first plot is WVAD, whose warm-up is data.warmUp bars; the others
    // average it, so theirs lasts until no warm-up bar is in their window.
    warmUp: () => index === 0 ? warm.wvad : warm.average,
  }));

  // What the library holds: bars first..last - 1 of one level; its logical
  // index i is the level's bar first + i.
  const drawn = { level: identity, first: 0, last: 0 };
  let reconciling = false;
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
  const plotFormat = () => ({ type: 'custom', formatter: padded(plotText), minMove: Math.pow(10, -plotDecimals) });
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

  // A coarser interval whose WVAD and WVAD Avg are of other lengths: freshened as it is drawn.
  function markStale(level) {
    Object.assign(level, { stalePlots: true, freshFirst: 0, freshLast: 0 });
  }
  // A coarser interval's WVAD and WVAD Avg after the lengths changed.
  // Only its bars first..last - 1, those about to be drawn or read: the
  // others as they are.
  function freshen(level, first, last) {
    if (!level.stalePlots || (first >= level.freshFirst && last <= level.freshLast)) return;
    for (const k of [0, 1]) {
      const from = plots[k].values, into = level.plots[k], lastBar = level.lastBar;
      for (let g = first; g < last; ++g) into[g] = from[lastBar[g]];
    }
    Object.assign(level, { freshFirst: first, freshLast: last });
  }
  // The lines alone drawn again, over the same slice.
  function setLines() {
    const { level, first, last, times } = drawn;
    const outer = reconciling;
    reconciling = true;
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
      reconciling = outer;
    }
  }
  function setSlice(level, first, last) {
    freshen(level, first, last);
    const n = last - first;
    Object.assign(drawn, { level, first, last, times: new Float64Array(n) });
    const candleData = new Array(n), volumeData = new Array(n), points = lines.map(() => new Array(n));
    const { upVolume, downVolume } = colours;
    // The library reads times as UTC: each bar's time moved by its zone's
    // offset draws the zone's clock. A clock set back repeats an hour; a bar
    // there is put a second after the one before, as the library needs.
    let before = -Infinity;
    for (let k = 0; k < n; ++k) {
      const g = first + k;
      const t = Math.max(level.time[g] + (bars.daily ? 0 : offsetAt(startOf(level, g))), before + 1);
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
    // The library tells of its range as the data change: not a move of the view.
    const outer = reconciling;
    reconciling = true;
    try {
      candles.setData(candleData);
      volume.setData(volumeData);
      for (const line of lines) if (line.series) line.series.setData(points[line.index]);
    } finally {
      reconciling = outer;
    }
  }

  // --- the view, in bars of the file --------------------------------------------
  // A view from raw bar `from` to `to` (fractions kept): the level that shows
  // it in viewMax bars or fewer, a slice of it around the view, and the
  // library's range in that slice.

  const reach = () => count - 1 + rightOffset * (drawn.level.start ? count / drawn.level.count : 1);
  function viewNow() {
    const range = scale.getVisibleLogicalRange();
    if (!range) return { from: 0, to: count - 1 };
    const from = rawOf(drawn.level, drawn.first + range.from), to = rawOf(drawn.level, drawn.first + range.to);
    return { from: Math.max(from, -rightOffset), to: Math.min(to, reach()) };
  }
  function levelFor(from, to) {
    const current = levels.indexOf(drawn.level);
    for (let l = 0; levelAt(l); ++l) {
      const shown = positionOf(levels[l], to) - positionOf(levels[l], from);
      // A finer level only once it is well inside the limit: no flicker at its edge.
      if (shown <= (l < current ? viewMax * 0.8 : viewMax)) return levels[l];
    }
    return levels[levels.length - 1];
  }
  // The view in bars of `level` (a, b) and their count.
  function placeIn(level, from, to) {
    const a = Math.max(-rightOffset, Math.min(level.count - 1, positionOf(level, from)));
    const b = Math.max(a + 1, Math.min(level.count - 1 + rightOffset, positionOf(level, to)));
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
        fitLineWidth(scale.width() / held.span);
        return;
      }
    }
    reconciling = true;
    try {
      if (!fits || force) {
        // A slice of SLICE_MAX bars whatever the span: a narrow view can be
        // widened or moved far before the library needs a new one.
        const reachOut = Math.max(100, (SLICE_MAX - span) / 2);
        const newFirst = Math.max(0, Math.floor(a - reachOut));
        const newLast = Math.max(newFirst + 1, Math.min(level.count, Math.ceil(b + reachOut) + 1));
        setSlice(level, newFirst, newLast);
        scale.setVisibleLogicalRange({ from: a - newFirst, to: b - newFirst });
      } else if (force !== undefined) {
        scale.setVisibleLogicalRange({ from: a - first, to: b - first });
      }
    } finally {
      reconciling = false;
    }
    fitLineWidth(scale.width() / span);
  }
  // The wheel, a drag or a pinch: the library shows the view already, from
  // the slice it holds. Another interval or slice means new data for the
  // library and two frames of drawing, some 80 ms; it waits for the
  // browser's idle time, as a map's sharper tiles do, while the slice drawn
  // can show the view with room to go on (the library stops a view at the
  // edges of its data) and at no more than twice the bars that suit the
  // chart's width.
  function drawnCanShow({ a, b, span }) {
    const { level, first, last } = drawn;
    const room = span / 4;
    return span <= 2 * viewMax && (first === 0 || a - first >= room) && (last === level.count || last - b >= room);
  }
  let settling = false;
  function settleSoon() {
    if (settling) return;
    settling = true;
    whenIdle(() => {
      settling = false;
      followView();
      if (!hovering) show(lastShown());
    });
  }
  // The view the library shows now, from the interval and slice that suit
  // it; returns that view.
  function followView(mayWait = false) {
    const view = viewNow();
    setView(view.from, view.to, undefined, mayWait);
    return view;
  }
  // Closer than 3 px a point, a 2 px line only covers its neighbours, and
  // the canvas's stroking of its round joins was a fifth of a wheel step's
  // drawing at a pixel or two a bar.
  function fitLineWidth(pixelsPerBar) {
    const width = pixelsPerBar >= 3 ? 2 : 1;
    if (width === lineWidth) return;
    lineWidth = width;
    for (const line of lines) if (line.series) line.series.applyOptions({ lineWidth });
  }
  // The warm-up, shaded in every pane: WVAD's first bars, and more lightly
  // in the plots' pane the average's bars that still take one of them in.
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

  function applyColours() {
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
  }

  // --- the legend: the bar under the crosshair, else the last one shown -----

  const legend = document.getElementById('legend');
  function group(label) {
    const g = document.createElement('span');
    g.className = 'group';
    if (label) {
      const name = document.createElement('span');
      name.className = 'pane';
      name.textContent = label;
      g.appendChild(name);
    }
    legend.appendChild(g);
    return g;
  }
  function field(into, key, label) {
    const span = document.createElement('span');
    span.className = 'field';
    span.dataset.field = key;
    const name = document.createElement('span');
    name.className = 'label';
    name.textContent = label;
    const value = document.createElement('b');
    span.append(name, value);
    into.appendChild(span);
    return { span, name, value };
  }
  let lengths = `${data.sumLength}, ${data.averageLength}`;
  const priceGroup = group('');
  const shownTime = field(priceGroup, 'time', '');
  const shownPrices = [['open', 'O'], ['high', 'H'], ['low', 'L'], ['close', 'C']]
    .map(([key, label]) => [key, field(priceGroup, key, label)]);
  const shownChange = field(priceGroup, 'change', 'Chg');
  const shownPercent = field(priceGroup, 'changePercent', '');
  const shownVolume = field(group('Volume'), 'volume', '');
  const plotGroup = group(`WVAD ${lengths}`);
  const plotGroupName = plotGroup.querySelector('.pane');
  const shownPlots = lines.filter((line) => !line.zero).map((line) => [line, field(plotGroup, line.name, line.name)]);
  let exact = false, shown = -1, shownLevel = identity;
  const dash = '\u2014';
  const exactText = (v) => Number.isNaN(v) ? dash : String(v);
  // Bar `index` of `level`: a merged bar says its interval and its first and last times.
  function show(index, force, level = drawn.level) {
    if (index === shown && level === shownLevel && !force) return;
    shown = index;
    shownLevel = level;
    if (index < 0) return;
    const first = startOf(level, index), end = endOf(level, index);
    shownTime.value.textContent = level === identity ? barTimeText(index)
      : `${barTimeText(first)} \u2013 ${barTimeText(end)} (${level.name}, ${end - first + 1} bars)`;
    for (const [key, f] of shownPrices) {
      const v = level[key][index];
      f.value.textContent = exact || Number.isNaN(v) ? exactText(v) : priceText(v);
    }
    const v = level.volume[index];
    shownVolume.value.textContent = exact || Number.isNaN(v) ? exactText(v) : volumeText(v);
    for (const [line, f] of shownPlots) {
      const p = level.plots[line.index][index];
      f.value.textContent = exact || Number.isNaN(p) ? exactText(p) : plotText(p);
    }
    // The change from the close before, the first bar's from its open.
    const before = index > 0 ? level.close[index - 1] : level.open[index];
    const change = level.close[index] - before;
    const rising = change > 0, falling = change < 0;
    shownChange.value.textContent = Number.isFinite(change) ? signed(exact ? String(change) : priceText(change), change)
      : dash;
    shownPercent.value.textContent = Number.isFinite(change) && before !== 0
      ? signed((change / before * 100).toFixed(2), change) + '%' : dash;
    for (const f of [shownChange, shownPercent]) {
      f.value.classList.toggle('up', rising);
      f.value.classList.toggle('down', falling);
    }
  }
  function colourLegend() {
    for (const [line, f] of shownPlots) f.name.style.color = line.colour;
  }

  // --- the page's controls: the zone, exact values ------------------------

  const controls = document.getElementById('controls');
  const zoneLabel = document.createElement('label');
  zoneLabel.textContent = 'Time ';
  const zoneChoice = document.createElement('select');
  zoneChoice.id = 'zone';
  for (const z of zones) zoneChoice.add(new Option(zoneName(z).replace(/^./, (c) => c.toUpperCase()), z));
  zoneLabel.appendChild(zoneChoice);
  const exactButton = document.createElement('button');
  exactButton.type = 'button';
  exactButton.id = 'exact';
  exactButton.textContent = 'Exact values (X)';
  exactButton.setAttribute('aria-pressed', 'false');
  if (zones.length > 1) controls.append(zoneLabel);
  controls.append(exactButton);
  // The zone shown, stated on the time axis.
  const axisZone = document.createElement('div');
  axisZone.className = 'axis-zone';
  container.appendChild(axisZone);
  // Each pane's name at its top left.
  const paneLabels = ['Price', 'Volume', `WVAD ${lengths}`].map((text) => {
    const label = document.createElement('div');
    label.className = 'pane-label';
    label.textContent = text;
    container.appendChild(label);
    return label;
  });
  // The chart as large as its place, in whole pixels as the library sizes it.
  // Not the library's autoSize: its first notice of the size, whatever that
  // is, draws the whole chart once more in the first frame.
  let chartSize = '';
  function fitChart(repaintNow) {
    const { width, height } = container.getBoundingClientRect();
    const even = (v) => Math.floor(v) - (Math.floor(v) % 2);
    const size = `${even(width)}x${even(height)}`;
    if (size === chartSize) return false;
    chartSize = size;
    chart.resize(even(width), even(height), repaintNow);
    return fitViewMax();
  }
  // The bars drawn at most follow the width left of the price axis; true if
  // that changed them.
  function fitViewMax() {
    const drawingWidth = Number(chartSize.split('x')[0]) - axisWidth;
    const before = viewMax;
    viewMax = Math.max(VIEW_MIN, Math.min(VIEW_MAX, Math.floor(drawingWidth / PX_PER_BAR)));
    return viewMax !== before;
  }
  function placePaneLabels() {
    axisZone.style.right = `${chart.priceScale('right').width() + 6}px`;
    axisZone.style.bottom = `${scale.height() + 4}px`;
    let top = 0;
    chart.panes().forEach((pane, i) => {
      if (paneLabels[i]) paneLabels[i].style.top = `${top + 2}px`;
      top += pane.getHeight() + 1;
    });
  }

  function nameZone() {
    zoneChoice.value = zone;
    axisZone.textContent = bars.daily ? '' : zoneName();
    axisZone.hidden = bars.daily;
  }
  function setZone(which) {
    if (!zones.includes(which)) return;
    const view = viewNow();
    zone = which;
    nameZone();
    setView(view.from, view.to, true);
    show(shown, true, shownLevel);
  }
  function setExact(on) {
    exact = on;
    exactButton.setAttribute('aria-pressed', String(on));
    show(shown, true, shownLevel);
  }
  zoneChoice.addEventListener('change', () => setZone(zoneChoice.value));
  exactButton.addEventListener('click', () => setExact(!exact));

  // --- other lengths: the array kernel, compiled to WebAssembly -------------
  // Both lines evaluated again from the page's bars, the very doubles that
  // `wvad --sum N --avg M` writes; the run's own lengths show the values the
  // program shipped. Offered where the program embedded the kernel; the URL's
  // fragment (#sum=N&avg=M) keeps the lengths, so a page can be shared with them.

  const MIN_LENGTH = 1, MAX_LENGTH = 10000;
  const kernelBlock = document.getElementById('wvad-kernel');
  const canEvaluate = Boolean(kernelBlock && window.WvadKernel && plots.length >= 2);
  const shipped = { sum: data.sumLength, avg: data.averageLength, values: [plots[0], plots[1]].map((p) => p && p.values),
    warm: { ...warm }, largest: shippedLargest };
  const shownLengths = { sum: data.sumLength, avg: data.averageLength };
  let kernelBars = null;
  let kernelReady = Promise.reject(new Error('this page was written without the kernel: it shows its own lengths only'));
  kernelReady.catch(() => {});

  const lengthsForm = document.createElement('form');
  lengthsForm.id = 'lengths';
  lengthsForm.noValidate = true;
  lengthsForm.setAttribute('aria-label', 'Lengths');
  const lengthsMessage = document.createElement('span');
  lengthsMessage.id = 'lengths-message';
  lengthsMessage.className = 'message';
  lengthsMessage.setAttribute('role', 'status');
  function lengthInput(id, label, value) {
    const wrapper = document.createElement('label');
    wrapper.textContent = label + ' ';
    const input = document.createElement('input');
    Object.assign(input, { id, type: 'text', inputMode: 'numeric', size: 5, value: String(value), disabled: true });
    input.setAttribute('aria-describedby', 'lengths-message');
    wrapper.appendChild(input);
    lengthsForm.appendChild(wrapper);
    return input;
  }
  const sumInput = lengthInput('sum-length', 'Sum', data.sumLength);
  const avgInput = lengthInput('avg-length', 'Average', data.averageLength);
  const lengthsButton = document.createElement('button');
  Object.assign(lengthsButton, { type: 'submit', textContent: 'Draw', disabled: true });
  lengthsForm.append(lengthsButton, lengthsMessage);

  // A whole number from 1 to 10,000 as written, or the reason it is not.
  function readLength(name, text) {
    const trimmed = String(text).trim();
    const value = /^\d{1,9}$/.test(trimmed) ? Number(trimmed) : NaN;
    if (value >= MIN_LENGTH && value <= MAX_LENGTH) return { value };
    const shown = trimmed === '' ? 'nothing' : `\u201c${trimmed.length > 20 ? trimmed.slice(0, 20) + '\u2026' : trimmed}\u201d`;
    return { problem: `The ${name} length must be a whole number from 1 to 10,000, not ${shown}.` };
  }
  function tell(text) {
    lengthsMessage.textContent = text;
    lengthsMessage.classList.toggle('problem', text !== '');
  }

  const titleSuffix = `WVAD ${data.sumLength}, ${data.averageLength}`;
  const titleStem = document.title.endsWith(titleSuffix) ? document.title.slice(0, -titleSuffix.length) : null;
  const heading = document.querySelector('h1').firstChild;
  const headingStem = heading && heading.nodeType === Node.TEXT_NODE && heading.nodeValue.endsWith(titleSuffix + ' ')
    ? heading.nodeValue.slice(0, -titleSuffix.length - 1) : null;

  // Both lines for the lengths (whole, 1 to 10,000), the warm-up they give,
  // the coarser intervals' values and the plots' precision; the view stays.
  function applyLengths(sum, avg) {
    for (const [name, value] of [['sum', sum], ['average', avg]]) {
      const read = readLength(name, value);
      if (read.problem) throw new RangeError(read.problem);
    }
    sum = Number(sum);
    avg = Number(avg);
    let values, warmUp, linesLargest;
    if (sum === shipped.sum && avg === shipped.avg) {
      values = shipped.values;
      warmUp = shipped.warm;
      linesLargest = shipped.largest;
    } else {
      // Views of the kernel's memory, which stays put: the page copies no
      // other bars in, and its next evaluation replaces these lines anyway.
      const result = kernelBars.evaluateInPlace(sum, avg);
      values = [result.wvad, result.avg];
      const wvadWarmUp = Math.min(count, Math.max(0, result.lookback));
      warmUp = { wvad: wvadWarmUp, average: wvadWarmUp === 0 ? 0 : Math.min(count, wvadWarmUp + avg - 1) };
      // Found by the module as it holds the lines: no scan of them here.
      linesLargest = kernelBars.largestValue(wvadWarmUp);
    }
    Object.assign(warm, warmUp);
    for (const k of [0, 1]) {
      plots[k].values = values[k];
      lines[k].values = values[k];
      identity.plots[k] = values[k];
    }
    // The coarser intervals take the new values as they are drawn.
    for (const level of levels)
      if (level !== identity) markStale(level);
    freshen(drawn.level, drawn.first, drawn.last);
    if (shown >= 0) freshen(shownLevel, shown, shown + 1);
    const decimals = decimalsFor(Math.max(linesLargest, othersLargest));
    // A new format lays every pane out again: only where the precision changed.
    if (decimals !== plotDecimals) {
      plotDecimals = decimals;
      plotText = grouped(plotDecimals).format;
      for (const line of lines) if (line.series) line.series.applyOptions({ priceFormat: plotFormat() });
    }
    Object.assign(shownLengths, { sum, avg });
    lengths = `${sum}, ${avg}`;
    plotGroupName.textContent = `WVAD ${lengths}`;
    paneLabels[2].textContent = `WVAD ${lengths}`;
    if (titleStem !== null) document.title = `${titleStem}WVAD ${lengths}`;
    if (headingStem !== null) heading.nodeValue = `${headingStem}WVAD ${lengths} `;
    sumInput.value = String(sum);
    avgInput.value = String(avg);
    setLines();
    show(shown, true, shownLevel);
  }

  // The lengths written in the inputs, or in the fragment: applied, or the
  // reason they are not, with the lines left as they were.
  function requestLengths(sumText, avgText, where) {
    const sum = readLength('sum', sumText), avg = readLength('average', avgText);
    sumInput.setAttribute('aria-invalid', String(Boolean(sum.problem) && where === 'inputs'));
    avgInput.setAttribute('aria-invalid', String(Boolean(avg.problem) && where === 'inputs'));
    const problems = [sum.problem, avg.problem].filter(Boolean);
    if (problems.length) {
      tell((where === 'fragment' ? 'The page\u2019s address asks for other lengths: ' : '') + problems.join(' ') +
        ` The lines show ${shownLengths.sum}, ${shownLengths.avg}.`);
      return false;
    }
    applyLengths(sum.value, avg.value);
    tell('');
    return true;
  }
  const fragmentLengths = () => {
    const asked = new URLSearchParams(location.hash.replace(/^#/, ''));
    return asked.has('sum') || asked.has('avg')
      ? [asked.has('sum') ? asked.get('sum') : String(shownLengths.sum), asked.has('avg') ? asked.get('avg') : String(shownLengths.avg)]
      : null;
  };
  function fromInputs() {
    if (!kernelBars) return;
    // A change and the submit that follows it draw once.
    if (sumInput.value.trim() === String(shownLengths.sum) && avgInput.value.trim() === String(shownLengths.avg) &&
        !lengthsMessage.classList.contains('problem')) return;
    if (requestLengths(sumInput.value, avgInput.value, 'inputs'))
      history.replaceState(null, '', `#sum=${shownLengths.sum}&avg=${shownLengths.avg}`);
  }
  lengthsForm.addEventListener('submit', (event) => {
    event.preventDefault();
    fromInputs();
  });
  for (const input of [sumInput, avgInput]) input.addEventListener('change', fromInputs);
  window.addEventListener('hashchange', () => {
    const asked = fragmentLengths();
    if (kernelBars && asked) requestLengths(asked[0], asked[1], 'fragment');
  });
  if (canEvaluate) controls.append(lengthsForm);

  // After the first paint: the kernel, the bars copied into it once, and the
  // fragment's lengths.
  function startLengths() {
    if (!canEvaluate) {
      if (fragmentLengths()) {
        const note = document.createElement('span');
        note.className = 'message';
        note.setAttribute('role', 'status');
        note.textContent = `This page shows its own lengths only (${lengths}): it was written without the kernel that evaluates others.`;
        controls.append(note);
      }
      return;
    }
    if (computeProblem) {
      tell(computeProblem);
      return;
    }
    // The kernel that computed the lines holds the bars already.
    const loading = barsAtOpen ? Promise.resolve(barsAtOpen) : WvadKernel.load(kernelBlock.textContent).then((k) => k.bars(bars));
    kernelReady = loading.then((held) => {
      kernelBars = held;
      sumInput.disabled = avgInput.disabled = lengthsButton.disabled = false;
      const asked = fragmentLengths();
      if (asked) requestLengths(asked[0], asked[1], 'fragment');
    });
    kernelReady.catch((error) => tell(`Other lengths cannot be shown here: ${error.message}`));
  }

  // --- keyboard: arrows pan, + and - zoom, Home and End ------------------------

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
    if (!hovering) show(lastShown());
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
      case 'x': case 'X': setExact(!exact); break;
      default: return;
    }
    event.preventDefault();
  });

  let hovering = false;
  chart.subscribeCrosshairMove((param) => {
    const at = param.logical;
    hovering = at !== undefined && at !== null && at >= 0 && at < drawn.last - drawn.first;
    show(hovering ? drawn.first + Math.round(at) : lastShown());
  });
  // Without the crosshair the legend shows the last bar in view.
  function lastShown() {
    const range = scale.getVisibleLogicalRange();
    const last = drawn.last - 1;
    return range ? Math.max(0, Math.min(last, drawn.first + Math.round(range.to))) : last;
  }
  // The wheel, a drag or a pinch moved the view: the level and slice follow
  // it, once the library has finished with the input. It tells of the range
  // in the middle of a zoom (the bars' spacing set, the offset under the
  // cursor not yet), and a new interval given to it then had that offset
  // reckoned in the old interval's bars: the view jumped to three or four
  // times its width, into the next interval but one, on a second slice.
  let followEnd = true, whole = false;
  let following = false, resizedMeanwhile = false;
  scale.subscribeVisibleLogicalRangeChange(() => {
    if (reconciling) return;
    resizedMeanwhile ||= resizing;
    if (following) return;
    following = true;
    queueMicrotask(() => {
      following = false;
      const view = followView(true);
      if (!hovering) show(lastShown());
      keepAxisWidth();
      if (!resizedMeanwhile) {
        followEnd = view.to >= count - 1.5;
        whole = followEnd && view.from <= 0.5;
      }
      resizedMeanwhile = false;
    });
  });
  function keepAxisWidth() {
    const width = chart.priceScale('right').width();
    if (width <= axisWidth) return;
    axisWidth = width;
    paddedLabels.clear();
    chart.applyOptions({ rightPriceScale: { minimumWidth: width } });
    fitViewMax();
  }
  // A new size keeps the last bar in view if it was, and the whole history if it was.
  let resizing = false;
  scale.subscribeSizeChange(() => {
    if (!followEnd) return;
    resizing = true;
    requestAnimationFrame(() => {
      const { from, to } = viewNow();
      if (whole) scale.fitContent();
      else setView(reach() - (to - from), reach(), false);
      resizing = false;
    });
  });

  // --- drawn at once: the loading state showed while the page was read -----

  function draw() {
    // Its place is known now: the controls and the legend are in.
    fitChart(false);
    applyColours();
    // A long history opens on its latest bars, as a trader's chart does.
    if (count > 5000) {
      // Straight to them: the library is given the slice they need and no other.
      nameZone();
      setView(count - 1000, count - 1 + rightOffset, true);
    } else {
      const coarsest = allLevels()[levels.length - 1];
      setSlice(coarsest, 0, coarsest.count);
      setZone(zone);
      scale.fitContent();
    }
    whole = count <= 5000;
    for (const [index, spans] of [[0, () => [[warm.wvad, colours.warmUp]]], [1, () => [[warm.wvad, colours.warmUp]]],
      [2, () => [[warm.wvad, colours.warmUp], [warm.average, colours.averageWarmUp]]]])
      if (chart.panes()[index]) chart.panes()[index].attachPrimitive(new WarmUpShade(spans));
    const panes = chart.panes();
    [3, 1, 2].forEach((factor, i) => panes[i] && panes[i].setStretchFactor(factor));
    colourLegend();
    show(drawn.last - 1, true);
    darkQuery.addEventListener('change', () => {
      colours = darkQuery.matches ? palettes.dark : palettes.light;
      applyColours();
      colourLegend();
      setZone(zone);
    });
    new ResizeObserver(() => {
      // Narrower or wider: the view drawn from the interval that suits it now.
      if (fitChart(true)) {
        followView();
        if (!enoughLevels()) whenIdle(buildInTurn);
      }
      placePaneLabels();
    }).observe(container);
    chart.subscribeCrosshairMove(placePaneLabels);
    requestAnimationFrame(placePaneLabels);
    if (!enoughLevels()) requestAnimationFrame(() => whenIdle(buildInTurn));
    document.getElementById('loading').hidden = true;
    startLengths();
    window.wvadPage = {
      data, bars, plots, chart, candles, volume, lines, exact: () => exact, setExact,
      // Every interval, built now if it was not yet.
      get levels() { return allLevels(); },
      zone: () => zone, zones, setZone, zoneName, priceDecimals, plotDecimals,
      // The bar the legend shows, as the file's bar it starts with; what the library holds.
      shown: () => startOf(shownLevel, shown), drawn: () => ({ ...drawn, level: levels.indexOf(drawn.level) }),
      // The view in bars of the file, and a way to set it.
      view: viewNow, setView: (from, to) => setView(from, to, false),
      // The lengths shown and their warm-up; setLengths redraws both lines
      // (a promise: the kernel loads after the first paint).
      lengths: () => ({ sum: shownLengths.sum, avg: shownLengths.avg }), warmUp: () => ({ ...warm }),
      setLengths: (sum, avg) => kernelReady.then(() => applyLengths(sum, avg)), kernel: () => kernelReady,
    };
  }
  draw();
})();
