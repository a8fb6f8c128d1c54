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

  function decodeBars() {
    const prices = data.prices, count = prices.open.length, scale = prices.scale;
    const time = new Float64Array(count);
    let t = data.times.first, at = 0;
    if (count > 0) time[at++] = t;
    for (let s = 0; s < data.times.steps.length; s += 2)
      for (let run = data.times.steps[s + 1], step = data.times.steps[s]; run > 0; --run) time[at++] = t += step;
    const columns = [new Float64Array(count), new Float64Array(count), new Float64Array(count), new Float64Array(count)];
    const [open, high, low, close] = columns;
    // Whole steps: the open from the close before, the others from the open.
    let lastClose = 0;
    for (let i = 0; i < count; ++i) {
      const o = lastClose + prices.open[i];
      open[i] = o / scale;
      high[i] = (o + prices.high[i]) / scale;
      low[i] = (o + prices.low[i]) / scale;
      lastClose = o + prices.close[i];
      close[i] = lastClose / scale;
    }
    for (const [column, index, value] of prices.exact) columns[column][index] = value === null ? NaN : value;
    const volume = Float64Array.from(data.volume, (v) => v === null ? NaN : v);
    return { time, open, high, low, close, volume, daily: data.daily, count };
  }

  const bars = decodeBars();
  const count = bars.count;
  const plots = data.plots.map((plot) => ({ name: plot.name, values: float64Of(plot.float64) }));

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
  let largest = 0;
  for (const plot of plots)
    for (let i = data.warmUp; i < count; ++i) {
      const v = Math.abs(plot.values[i]);
      if (v > largest) largest = v;
    }
  const plotDecimals = largest > 0 ? Math.min(10, Math.max(0, 4 - Math.floor(Math.log10(largest)))) : 2;
  const plotText = grouped(plotDecimals).format;
  const signed = (text, v) => (v > 0 ? '+' : '') + text;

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
  const hasSeconds = !bars.daily && bars.time.some((t) => t % 60 !== 0);
  // Seconds as the wall clock reads them in the zone shown.
  function clockText(shifted) {
    const d = new Date(shifted * 1000);
    if (bars.daily) return dateText(d);
    return dateText(d) + ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) +
      (hasSeconds ? ':' + two(d.getUTCSeconds()) : '');
  }
  const barTimeText = (i) => bars.daily ? clockText(bars.time[i])
    : clockText(bars.time[i] + offsetAt(i)) + ' ' + offsetName(offsetAt(i));
  // The library reads times as UTC: each bar's time moved by its zone's
  // offset draws the zone's clock. A clock set back repeats an hour; a bar
  // there is put a second after the one before, as the library needs.
  function libraryTimes() {
    const times = new Array(count);
    let before = -Infinity;
    for (let i = 0; i < count; ++i) {
      const t = Math.max(bars.time[i] + (bars.daily ? 0 : offsetAt(i)), before + 1);
      times[i] = t;
      before = t;
    }
    return times;
  }
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  // A day's mark names its month too: alone, "6" says nothing.
  const tickMark = (t, type) => {
    if (type !== Charts.TickMarkType.DayOfMonth) return null;
    const d = new Date(t * 1000);
    return months[d.getUTCMonth()] + ' ' + d.getUTCDate();
  };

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
      up: '#4cc38a', down: '#ff7b84', upVolume: 'rgba(76,195,138,0.45)', downVolume: 'rgba(255,123,132,0.45)',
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
  const chart = Charts.createChart(container, {
    autoSize: true,
    layout: { fontSize: 12, panes: { enableResize: true }, attributionLogo: true },
    crosshair: { mode: Charts.CrosshairMode.Normal },
    localization: { timeFormatter: (t) => clockText(t) },
    timeScale: {
      timeVisible: !bars.daily, secondsVisible: hasSeconds, tickMarkFormatter: tickMark, rightOffset,
      // The first bar stays at the left edge, the last within reach at the
      // right; zoomed all the way out, every bar shows.
      fixLeftEdge: true, fixRightEdge: true,
      enableConflation: true, minBarSpacing: Math.min(0.5, 1000 / Math.max(count, 1)),
    },
    // The keyboard is the chart's own: the page handles its keys.
    handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
  });

  scale = chart.timeScale();
  const candles = chart.addSeries(Charts.CandlestickSeries, {
    priceFormat: { type: 'price', precision: priceDecimals, minMove: Math.pow(10, -priceDecimals) },
  }, 0);
  const volume = chart.addSeries(Charts.HistogramSeries, {
    priceFormat: { type: 'custom', formatter: compactVolume, minMove: 1 }, priceLineVisible: false,
  }, 1);

  // The module's plots. A plot that is zero throughout, beside one that is
  // not, is the zero line: a price line at 0 draws it without a million
  // points of its own.
  const lines = plots.map((plot, index) => ({
    name: plot.name, values: plot.values, index,
    zero: largest > 0 && plot.values.every((v) => Number.isNaN(v) || v === 0), series: null, priceLine: null,
    // The first plot is WVAD, whose warm-up is data.warmUp bars; the others
    // average it, so theirs lasts until no warm-up bar is in their window.
    warmUp: index === 0 ? data.warmUp : data.averageWarmUp,
  }));
  // The autoscale of the plots' pane leaves the warm-up out.
  function autoscaleOf(line) {
    return (original) => {
      const range = chart.timeScale().getVisibleLogicalRange();
      if (!range) return original();
      const from = Math.max(line.warmUp, Math.floor(range.from)), to = Math.min(count - 1, Math.ceil(range.to));
      let min = Infinity, max = -Infinity;
      const values = line.values;
      for (let i = from; i <= to; ++i) {
        const v = values[i];
        if (v < min) min = v;
        if (v > max) max = v;
      }
      return min <= max ? { priceRange: { minValue: min, maxValue: max } } : original();
    };
  }
  const plotFormat = { type: 'custom', formatter: plotText, minMove: Math.pow(10, -plotDecimals) };
  // Added last first: the library draws later series on top, and WVAD goes above its average.
  for (const line of [...lines].reverse().filter((l) => !l.zero))
    line.series = chart.addSeries(Charts.LineSeries, {
      lineWidth: 2, priceLineVisible: false, priceFormat: plotFormat, autoscaleInfoProvider: autoscaleOf(line),
    }, 2);
  const carrier = lines.find((l) => l.series);
  for (const line of lines.filter((l) => l.zero))
    if (carrier) line.priceLine = carrier.series.createPriceLine({ price: 0, lineWidth: 1,
      lineStyle: Charts.LineStyle.Dashed, axisLabelVisible: false, title: '' });

  function setAllData() {
    const times = libraryTimes();
    const candleData = new Array(count), volumeData = new Array(count);
    const { upVolume, downVolume } = colours;
    for (let i = 0; i < count; ++i) {
      const t = times[i];
      candleData[i] = { time: t, open: bars.open[i], high: bars.high[i], low: bars.low[i], close: bars.close[i] };
      volumeData[i] = { time: t, value: bars.volume[i], color: bars.close[i] >= bars.open[i] ? upVolume : downVolume };
    }
    candles.setData(candleData);
    volume.setData(volumeData);
    for (const line of lines.filter((l) => l.series)) {
      const values = line.values, points = new Array(count);
      for (let i = 0; i < count; ++i)
        points[i] = Number.isNaN(values[i]) ? { time: times[i] } : { time: times[i], value: values[i] };
      line.series.setData(points);
    }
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
            // The library places whole bars only: the edge is half a bar past the last one.
            const last = scale.logicalToCoordinate(bars - 1), next = scale.logicalToCoordinate(bars);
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
    candles.applyOptions({ upColor: up, downColor: down, borderUpColor: up, borderDownColor: down,
      wickUpColor: up, wickDownColor: down });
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
  const lengths = `${data.sumLength}, ${data.averageLength}`;
  const priceGroup = group('');
  const shownTime = field(priceGroup, 'time', '');
  const shownPrices = [['open', 'O'], ['high', 'H'], ['low', 'L'], ['close', 'C']]
    .map(([key, label]) => [key, field(priceGroup, key, label)]);
  const shownChange = field(priceGroup, 'change', 'Chg');
  const shownPercent = field(priceGroup, 'changePercent', '');
  const shownVolume = field(group('Volume'), 'volume', '');
  const plotGroup = group(`WVAD ${lengths}`);
  const shownPlots = lines.filter((line) => !line.zero).map((line) => [line, field(plotGroup, line.name, line.name)]);
  let exact = false, shown = -1;
  const dash = '\u2014';
  const exactText = (v) => Number.isNaN(v) ? dash : String(v);
  function show(index, force) {
    if (index === shown && !force) return;
    shown = index;
    if (index < 0) return;
    shownTime.value.textContent = barTimeText(index);
    for (const [key, f] of shownPrices) {
      const v = bars[key][index];
      f.value.textContent = exact || Number.isNaN(v) ? exactText(v) : priceText(v);
    }
    const v = bars.volume[index];
    shownVolume.value.textContent = exact || Number.isNaN(v) ? exactText(v) : volumeText(v);
    for (const [line, f] of shownPlots) {
      const p = line.values[index];
      f.value.textContent = exact || Number.isNaN(p) ? exactText(p) : plotText(p);
    }
    // The change from the close before, the first bar's from its open.
    const before = index > 0 ? bars.close[index - 1] : bars.open[index];
    const change = bars.close[index] - before;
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
  function placePaneLabels() {
    axisZone.style.right = `${chart.priceScale('right').width() + 6}px`;
    axisZone.style.bottom = `${scale.height() + 4}px`;
    let top = 0;
    chart.panes().forEach((pane, i) => {
      if (paneLabels[i]) paneLabels[i].style.top = `${top + 2}px`;
      top += pane.getHeight() + 1;
    });
  }

  function setZone(which) {
    if (!zones.includes(which)) return;
    const range = chart.timeScale().getVisibleLogicalRange();
    zone = which;
    zoneChoice.value = which;
    axisZone.textContent = bars.daily ? '' : zoneName();
    axisZone.hidden = bars.daily;
    setAllData();
    if (range) chart.timeScale().setVisibleLogicalRange(range);
    show(shown, true);
  }
  function setExact(on) {
    exact = on;
    exactButton.setAttribute('aria-pressed', String(on));
    show(shown, true);
  }
  zoneChoice.addEventListener('change', () => setZone(zoneChoice.value));
  exactButton.addEventListener('click', () => setExact(!exact));

  // --- keyboard: arrows pan, + and - zoom, Home and End ------------------------

  const lastReach = () => count - 1 + rightOffset;
  function moveTo(from, to) {
    const span = Math.min(Math.max(to - from, Math.min(10, count)), count - 1 + rightOffset);
    from = Math.max(0, Math.min(from, lastReach() - span));
    scale.setVisibleLogicalRange({ from, to: from + span });
  }
  container.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const range = scale.getVisibleLogicalRange();
    if (!range) return;
    const { from, to } = range, span = to - from;
    const step = Math.max(1, Math.round(span * (event.shiftKey ? 0.5 : 0.1)));
    const zoom = (factor) => moveTo(to - span * factor, to);
    switch (event.key) {
      case 'ArrowLeft': moveTo(from - step, to - step); break;
      case 'ArrowRight': moveTo(from + step, to + step); break;
      case '+': case '=': case 'ArrowUp': zoom(0.8); break;
      case '-': case '_': case 'ArrowDown': zoom(1.25); break;
      case 'Home': moveTo(0, span); break;
      case 'End': moveTo(lastReach() - span, lastReach()); break;
      case 'x': case 'X': setExact(!exact); break;
      default: return;
    }
    event.preventDefault();
  });

  let hovering = false;
  chart.subscribeCrosshairMove((param) => {
    const at = param.logical;
    hovering = at !== undefined && at !== null && at >= 0 && at < count;
    show(hovering ? Math.round(at) : lastShown());
  });
  // Without the crosshair the legend shows the last bar in view.
  function lastShown() {
    const range = scale.getVisibleLogicalRange();
    return range ? Math.max(0, Math.min(count - 1, Math.round(range.to))) : count - 1;
  }
  scale.subscribeVisibleLogicalRangeChange(() => { if (!hovering) show(lastShown()); });

  // --- drawn after the first paint, so that the loading state shows --------

  function draw() {
    applyColours();
    setZone(zone);
    for (const [index, spans] of [[0, () => [[data.warmUp, colours.warmUp]]], [1, () => [[data.warmUp, colours.warmUp]]],
      [2, () => [[data.warmUp, colours.warmUp], [data.averageWarmUp, colours.averageWarmUp]]]])
      if (chart.panes()[index]) chart.panes()[index].attachPrimitive(new WarmUpShade(spans));
    const panes = chart.panes();
    [3, 1, 2].forEach((factor, i) => panes[i] && panes[i].setStretchFactor(factor));
    colourLegend();
    // A long history opens on its latest bars, as a trader's chart does.
    if (count > 5000) scale.setVisibleLogicalRange({ from: count - 2000, to: lastReach() });
    else scale.fitContent();
    show(count - 1, true);
    darkQuery.addEventListener('change', () => {
      colours = darkQuery.matches ? palettes.dark : palettes.light;
      applyColours();
      colourLegend();
      setZone(zone);
    });
    new ResizeObserver(placePaneLabels).observe(container);
    chart.subscribeCrosshairMove(placePaneLabels);
    requestAnimationFrame(placePaneLabels);
    document.getElementById('loading').hidden = true;
    window.wvadPage = {
      data, bars, plots, chart, candles, volume, lines, shown: () => shown, exact: () => exact, setExact,
      zone: () => zone, zones, setZone, zoneName, priceDecimals, plotDecimals,
    };
  }
  requestAnimationFrame(() => setTimeout(draw, 0));
})();
