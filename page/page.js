(function () {
  'use strict';
  const bars = JSON.parse(document.getElementById('wvad-bars').textContent);
  const Charts = window.LightweightCharts;
  const count = bars.time.length;
  const up = '#26a269', down = '#c01c28', upVolume = 'rgba(38,162,105,0.5)', downVolume = 'rgba(192,28,40,0.5)';
  const lineColours = ['#1c71d8', '#e66100', '#5e5c64', '#613583', '#26a269'];

  const two = (v) => String(v).padStart(2, '0');
  const dateText = (d) => String(d.getUTCFullYear()).padStart(4, '0') + '-' + two(d.getUTCMonth() + 1) + '-' +
    two(d.getUTCDate());
  // Bars that share a second (fractions of it apart) are placed by their
  // order: the library's time is then the bar's index, and the labels read
  // the bar's own time.
  const byOrder = bars.time.some((t, i) => i > 0 && t <= bars.time[i - 1]);
  const daily = bars.daily && !byOrder;
  const secondsOf = (t) => byOrder ? bars.time[Math.min(Math.max(Math.round(t), 0), count - 1)] : t;
  const hasSeconds = !daily && bars.time.some((t) => t % 60 !== 0);
  // The bar's time in UTC, as the input's forms write it.
  function timeText(seconds) {
    const d = new Date(seconds * 1000);
    if (daily) return dateText(d);
    return dateText(d) + ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) +
      (hasSeconds ? ':' + two(d.getUTCSeconds()) : '');
  }
  // The library's time: a business day for daily bars, else Unix seconds.
  const times = new Array(count);
  for (let i = 0; i < count; ++i) {
    const t = bars.time[i];
    if (byOrder) {
      times[i] = i;
    } else if (daily) {
      const d = new Date(t * 1000);
      times[i] = { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
    } else {
      times[i] = t;
    }
  }
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  // A day's mark names its month too: alone, "6" says nothing.
  const tickMark = (t, type) => {
    if (byOrder) {
      // The library's marks are of the bars' indices: each names its bar's own time.
      const d = new Date(secondsOf(t) * 1000);
      return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + ':' + two(d.getUTCSeconds());
    }
    if (type !== Charts.TickMarkType.DayOfMonth) return null;
    const d = typeof t === 'number' ? new Date(secondsOf(t) * 1000) : null;
    return d ? months[d.getUTCMonth()] + ' ' + d.getUTCDate() : months[t.month - 1] + ' ' + t.day;
  };
  const formatTime = (t) => typeof t === 'number' ? timeText(secondsOf(t))
    : typeof t === 'string' ? t
    : String(t.year).padStart(4, '0') + '-' + two(t.month) + '-' + two(t.day);

  const container = document.getElementById('chart');
  const chart = Charts.createChart(container, {
    autoSize: true,
    layout: {
      background: { color: '#ffffff' }, textColor: '#241f31', fontSize: 12,
      panes: { separatorColor: '#c0bfbc', enableResize: true },
    },
    grid: { vertLines: { color: '#f0f0f0' }, horzLines: { color: '#f0f0f0' } },
    crosshair: { mode: Charts.CrosshairMode.Normal },
    localization: { timeFormatter: formatTime },
    timeScale: {
      timeVisible: !daily, secondsVisible: hasSeconds, borderColor: '#c0bfbc', tickMarkFormatter: tickMark,
      rightOffset: 4,
      // Zooming out may show every bar; the library merges those that share a pixel.
      enableConflation: true, minBarSpacing: Math.min(0.5, 1000 / Math.max(count, 1)),
    },
    rightPriceScale: { borderColor: '#c0bfbc' },
  });

  const priceDecimals = bars.priceDecimals;
  const candles = chart.addSeries(Charts.CandlestickSeries, {
    upColor: up, downColor: down, borderUpColor: up, borderDownColor: down, wickUpColor: up, wickDownColor: down,
    priceFormat: { type: 'price', precision: priceDecimals, minMove: Math.pow(10, -priceDecimals) },
  }, 0);
  const volume = chart.addSeries(Charts.HistogramSeries, {
    priceFormat: { type: 'volume' }, priceLineVisible: false,
  }, 1);
  const candleData = new Array(count), volumeData = new Array(count);
  for (let i = 0; i < count; ++i) {
    const rising = bars.close[i] >= bars.open[i];
    candleData[i] = { time: times[i], open: bars.open[i], high: bars.high[i], low: bars.low[i], close: bars.close[i] };
    volumeData[i] = { time: times[i], value: bars.volume[i], color: rising ? upVolume : downVolume };
  }
  candles.setData(candleData);
  volume.setData(volumeData);

  // The module's plots. A plot that is zero throughout, beside one that is
  // not, is the zero line: a price line at 0 draws it without a million
  // points of its own.
  let largest = 0;
  for (const plot of bars.plots)
    for (const v of plot.values) if (v !== null) largest = Math.max(largest, Math.abs(v));
  const plotDecimals = largest > 0 ? Math.min(10, Math.max(0, 2 - Math.floor(Math.log10(largest)))) : 2;
  const plotFormat = { type: 'price', precision: plotDecimals, minMove: Math.pow(10, -plotDecimals) };
  const lines = bars.plots.map((plot, index) => ({
    name: plot.name, values: plot.values, colour: lineColours[index % lineColours.length],
    zero: largest > 0 && plot.values.every((v) => v === null || v === 0), series: null, priceLine: null,
  }));
  for (const line of lines.filter((l) => !l.zero)) {
    line.series = chart.addSeries(Charts.LineSeries, {
      color: line.colour, lineWidth: 2, priceLineVisible: false, priceFormat: plotFormat,
    }, 2);
    const data = new Array(count);
    for (let i = 0; i < count; ++i)
      data[i] = line.values[i] === null ? { time: times[i] } : { time: times[i], value: line.values[i] };
    line.series.setData(data);
  }
  const carrier = lines.find((l) => l.series);
  for (const line of lines.filter((l) => l.zero))
    line.priceLine = carrier.series.createPriceLine({ price: 0, color: '#77767b', lineWidth: 1,
      lineStyle: Charts.LineStyle.Dashed, axisLabelVisible: false, title: '' });

  const panes = chart.panes();
  [3, 1, 2].forEach((factor, i) => panes[i] && panes[i].setStretchFactor(factor));

  // The legend: the bar under the crosshair, else the last bar, every value
  // as the shortest text that reads back to the number in the page.
  const legend = document.getElementById('legend');
  function field(key, label, colour) {
    const span = document.createElement('span');
    span.dataset.field = key;
    if (label) {
      const name = document.createElement('span');
      name.className = 'label';
      name.textContent = label;
      if (colour) name.style.color = colour;
      span.appendChild(name);
    }
    const value = document.createElement('b');
    span.appendChild(value);
    legend.appendChild(span);
    return value;
  }
  const shownTime = field('time', '');
  const shownPrices = [['open', 'O'], ['high', 'H'], ['low', 'L'], ['close', 'C'], ['volume', 'Vol']]
    .map(([key, label]) => [key, field(key, label)]);
  const shownPlots = lines.filter((line) => !line.zero).map((line) => [line, field(line.name, line.name, line.colour)]);
  const text = (v) => v === null || v === undefined ? '\u2014' : String(v);
  let shown = -1;
  function show(index) {
    if (index === shown) return;
    shown = index;
    shownTime.textContent = timeText(bars.time[index]);
    for (const [key, value] of shownPrices) value.textContent = text(bars[key][index]);
    for (const [line, value] of shownPlots) value.textContent = text(line.values[index]);
  }
  chart.subscribeCrosshairMove((param) => {
    const at = param.logical;
    show(at === undefined || at === null || at < 0 || at >= count ? count - 1 : Math.round(at));
  });
  show(count - 1);
  // A long history opens on its latest bars, as a trader's chart does; the
  // wheel zooms out as far as the first.
  if (count > 5000) chart.timeScale().setVisibleLogicalRange({ from: count - 2000, to: count + 4 });
  else chart.timeScale().fitContent();

  window.wvadPage = { bars, chart, candles, volume, lines, shown: () => shown };
})();
