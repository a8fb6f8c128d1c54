// Opens a page written by `wvad --html` in headless Chromium from its file
// URL and checks it as a reader would see it: no console error and no
// network request; the bars and plots equal to the input CSV's and to the
// CSV that wvad wrote, bit for bit; the numbers at the file's precision and
// the exact ones a key away; times in the file's own zone, named; the legend
// following the crosshair; wheel, drag and keyboard moving the view, which
// stops at the data; the warm-up shaded; a dark theme; every legend field
// on a phone's screen; zoomed out, no more bars drawn than the chart has
// pixels across; and no serious or critical finding of axe-core.
//
//   node page/test/page-test.mjs --page PAGE.html --bars INPUT.csv --plots PLOTS.csv
//        [--decimals N] [--screenshot FILE.png] [--chromium PATH]
//
// Exits 1 with a message per failed check.
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';
import { offsetName } from '../chart/time.mjs';

const { values: args } = parseArgs({
  options: {
    page: { type: 'string' },
    bars: { type: 'string' },
    plots: { type: 'string' },
    decimals: { type: 'string' },
    screenshot: { type: 'string' },
    chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' },
  },
});
for (const name of ['page', 'bars', 'plots'])
  if (!args[name]) throw new Error(`--${name} is required`);

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
  return condition;
}

// --- the CSV files, read as plainly as the page should show them ---------

function readCsv(path) {
  const lines = readFileSync(path, 'utf8').replace(/^\uFEFF/, '').split(/\r?\n/).filter((l) => l !== '');
  const header = lines[0].split(',');
  return { header, rows: lines.slice(1).map((l) => l.split(',')) };
}

// Unix seconds of a time as the input writes it, and the clock and offset it wrote.
function timeOf(text) {
  if (/^-?\d+$/.test(text)) return { seconds: Number(text), clock: null, offset: null };
  const m = /^(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d)(?:\.\d+)?)?)?(Z|[+-]\d\d:\d\d)?$/.exec(text);
  if (!m) throw new Error(`${args.bars}: time not understood by the test: ${text}`);
  const wall = Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000;
  const zone = m[7];
  const offset = !zone ? null : zone === 'Z' ? 0 : (zone[0] === '-' ? -1 : 1) * (+zone.slice(1, 3) * 3600 + +zone.slice(4) * 60);
  return { seconds: wall - (offset || 0), clock: m[4] ? `${m[1]}-${m[2]}-${m[3]} ${m[4]}:${m[5]}` : null, offset };
}

function barsOf(path) {
  const { header, rows } = readCsv(path);
  const column = (...names) => header.findIndex((h) => names.includes(h.trim().toLowerCase()));
  const date = column('date', 'time', 'datetime', 'timestamp');
  const clock = header.findIndex((h, i) => i !== date && h.trim().toLowerCase() === 'time');
  const at = Object.fromEntries(['open', 'high', 'low', 'close', 'volume'].map((k) => [k, column(k)]));
  return rows.map((r) => {
    const time = timeOf(clock >= 0 ? `${r[date]} ${r[clock]}` : r[date]);
    return { time: time.seconds, clock: time.clock, offset: time.offset,
      ...Object.fromEntries(Object.entries(at).map(([k, i]) => [k, r[i]])) };
  });
}

const inputBars = barsOf(args.bars);
const plotCsv = readCsv(args.plots);
const plotNames = plotCsv.header.slice(1);
const plotRow = (i) => plotCsv.rows[i].slice(1);
const zoned = inputBars.some((bar) => bar.offset !== null);

// The legend's time of bar `i`: a zoned file's own clock and offset, else UTC.
function expectedTime(i, daily) {
  const bar = inputBars[i];
  const iso = new Date(bar.time * 1000).toISOString();
  if (daily) return iso.slice(0, 10);
  const seconds = inputBars.some((b) => b.time % 60 !== 0);
  if (zoned) {
    const local = new Date((bar.time + bar.offset) * 1000).toISOString();
    return local.slice(0, 10) + ' ' + local.slice(11, seconds ? 19 : 16) + ' ' + offsetName(bar.offset);
  }
  return iso.slice(0, 10) + ' ' + iso.slice(11, seconds ? 19 : 16) + ' UTC';
}

// --- the page in the browser ---------------------------------------------

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
});
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function open(viewport, scheme) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
  const where = `${viewport.width}px, ${scheme}`;
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') failures.push(`${where}: console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`${where}: page error: ${e.message}`));
  page.on('requestfailed', (r) => failures.push(`${where}: request failed: ${r.url()}`));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith('file:') && !url.startsWith('data:') && !url.startsWith('blob:'))
      failures.push(`${where}: the page asked the network for ${url}`);
  });
  const started = Date.now();
  await page.goto(pathToFileURL(args.page).href, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 120000 });
  await frames(page);
  return { page, loaded: Date.now() - started };
}

// The view in bars of the file, whatever interval draws it.
const range = (page) => page.evaluate(() => window.wvadPage.view());
// The legend's fields, and the bar they show (read at once: a resize may move the view).
const legendOf = (page) => page.evaluate(() => ({ ...Object.fromEntries([...document.querySelectorAll('#legend [data-field]')]
  .map((span) => [span.dataset.field, span.querySelector('b').textContent])), shownBar: window.wvadPage.shown() }));

// Colours in a PNG, counted in the page: how many pixels near each of `wanted`.
async function colourCounts(page, png, wanted, region) {
  return page.evaluate(async (png, wanted, region) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { x, y, width, height } = region || { x: 0, y: 0, width: image.width, height: image.height };
    const pixels = context.getImageData(x, y, width, height).data;
    const counts = Object.fromEntries(Object.keys(wanted).map((k) => [k, 0]));
    for (let i = 0; i < pixels.length; i += 4)
      for (const [key, [r, g, b]] of Object.entries(wanted))
        if (Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) < 40) counts[key]++;
    return { ...counts, total: pixels.length / 4 };
  }, Buffer.from(png).toString('base64'), wanted, region);
}

try {
  const { page, loaded } = await open({ width: 1280, height: 800 }, 'light');
  const held = await page.evaluate(() => {
    const p = window.wvadPage;
    const n = p.bars.count;
    const { level, first: sliceFirst, last: sliceLast } = p.drawn();
    // The library holds the bar where the view shows the file's own bars around it.
    const held = (series, i) => level === 0 && i >= sliceFirst && i < sliceLast ? series.data()[i - sliceFirst] : 'not drawn';
    const pick = (i) => ({
      time: p.bars.time[i],
      open: p.bars.open[i], high: p.bars.high[i], low: p.bars.low[i], close: p.bars.close[i],
      volume: p.bars.volume[i],
      plots: p.lines.map((l) => Number.isNaN(l.values[i]) ? null : l.values[i]),
      candle: held(p.candles, i),
      volumeBar: held(p.volume, i),
      lineData: p.lines.map((l) => l.series ? held(l.series, i) : { zeroLine: l.priceLine.options().price }),
    });
    return {
      count: n, names: p.lines.map((l) => l.name), daily: p.bars.daily, decimals: p.priceDecimals,
      zone: p.zone(), axisZone: document.querySelector('.axis-zone').textContent,
      first: pick(0), last: pick(n - 1), shown: p.shown(), title: document.title,
      axisPrice: p.candles.priceFormatter().format(p.bars.close[n - 1]),
      // Every axis label as wide as the others, as the library measures
      // them: a label that grows makes it draw the whole chart twice more.
      labelWidths: (() => {
        const context = document.createElement('canvas').getContext('2d');
        context.font = `12px ${getComputedStyle(document.getElementById('chart')).fontFamily}`;
        const most = (values) => values.reduce((m, v) => Number.isFinite(v) ? Math.max(m, Math.abs(v)) : m, 0);
        const line = p.lines.find((l) => l.series);
        const labels = [p.bars.close[n - 1], p.bars.low[0], most(p.bars.high)].map((v) => p.candles.priceFormatter().format(v))
          .concat([0, p.bars.volume[n - 1], most(p.bars.volume)].map((v) => p.volume.priceFormatter().format(v)))
          .concat(line ? [0, line.values[n - 1], -most(line.values)].map((v) => line.series.priceFormatter().format(v)) : []);
        // The library's rule: text, 21 px of tick, padding and border, made even.
        const axis = (text) => {
          const width = Math.ceil(21 + context.measureText(text.replace(/[2-9]/g, '0')).width);
          return width + (width % 2);
        };
        return [...new Set(labels.map(axis))];
      })(),
      warmUp: p.data.warmUp, averageWarmUp: p.data.averageWarmUp,
    };
  });

  // The bars: the CSV's count, and the first and last bar's every value, to the bit.
  check(held.count === inputBars.length, `page holds ${held.count} bars, the CSV ${inputBars.length}`);
  check(held.count === plotCsv.rows.length, `page holds ${held.count} bars, the plots CSV ${plotCsv.rows.length}`);
  check(JSON.stringify(held.names) === JSON.stringify(plotNames),
    `plot names ${JSON.stringify(held.names)}, the CSV's ${JSON.stringify(plotNames)}`);
  check(held.title.startsWith(basename(args.bars) + ' ') && /^\S+ (\d+[smhDW] )?\u00b7 WVAD \d/.test(held.title),
    `title "${held.title}" does not begin with ${basename(args.bars)}, the interval and the lengths`);
  for (const [which, index] of [['first', 0], ['last', inputBars.length - 1]]) {
    const bar = inputBars[index], got = held[which];
    check(got.time === bar.time, `${which} bar: time ${got.time}, the CSV's ${bar.time}`);
    for (const key of ['open', 'high', 'low', 'close', 'volume'])
      check(Object.is(got[key], Number(bar[key])), `${which} bar: ${key} ${got[key]}, the CSV's ${bar[key]}`);
    const drawnToo = got.candle !== 'not drawn';
    for (const key of ['open', 'high', 'low', 'close'])
      check(!drawnToo || got.candle[key] === Number(bar[key]), `${which} bar: the candle's ${key} ${got.candle[key]}`);
    check(!drawnToo || got.volumeBar.value === Number(bar.volume), `${which} bar: the volume bar ${got.volumeBar.value}`);
    plotRow(index).forEach((text, p) => {
      const expected = text === '' || text === 'nan' ? null : Number(text);
      check(got.plots[p] === expected, `${which} bar: ${plotNames[p]} ${got.plots[p]}, the CSV's ${text}`);
      const series = got.lineData[p];
      if (series === 'not drawn') return;
      if ('zeroLine' in series)
        check(series.zeroLine === 0 && expected === 0, `${which} bar: ${plotNames[p]} drawn at ${series.zeroLine}, the CSV's ${text}`);
      else
        check(expected === null ? series.value === undefined : series.value === expected,
          `${which} bar: the ${plotNames[p]} line holds ${series.value}, the CSV's ${text}`);
    });
  }

  // Numbers at the file's precision, trailing zeros kept; the exact doubles on X.
  if (args.decimals !== undefined)
    check(held.decimals === Number(args.decimals), `prices at ${held.decimals} decimals, the file's are ${args.decimals}`);
  const last = inputBars[inputBars.length - 1];
  const fixed = (text) => Number(text).toFixed(held.decimals);
  check(held.axisPrice.trimEnd() === fixed(last.close), `price axis label "${held.axisPrice}", not ${fixed(last.close)}`);
  check(held.labelWidths.length === 1, `price axis labels for axes of ${held.labelWidths.join(', ')} px, not one width`);
  check(held.shown === held.count - 1, `legend shows bar ${held.shown}, not the last`);
  let legend = await legendOf(page);
  for (const key of ['open', 'high', 'low', 'close'])
    check(legend[key] === fixed(last[key]), `legend ${key} "${legend[key]}", not ${fixed(last[key])}`);
  check(legend.volume === Number(last.volume).toLocaleString('en-US', { maximumFractionDigits: 10 }),
    `legend volume "${legend.volume}" is not ${last.volume} grouped`);
  const before = inputBars.length > 1 ? Number(inputBars[inputBars.length - 2].close) : Number(last.open);
  const change = Number(last.close) - before;
  check(Number(legend.change) === Number(change.toFixed(held.decimals)) && legend.change.startsWith(change > 0 ? '+' : change < 0 ? '-' : '0'),
    `legend change "${legend.change}", not ${change.toFixed(held.decimals)}`);
  check(legend.changePercent === (change > 0 ? '+' : '') + (change / before * 100).toFixed(2) + '%',
    `legend change "${legend.changePercent}", not ${(change / before * 100).toFixed(2)}%`);
  check(['WVAD', 'WVAD Avg'].every((name) => name in legend), `legend lacks WVAD or WVAD Avg: ${Object.keys(legend)}`);
  check(legend.time === expectedTime(inputBars.length - 1, held.daily),
    `legend time "${legend.time}", not ${expectedTime(inputBars.length - 1, held.daily)}`);
  if (zoned) {
    check(held.zone === 'file', `a file that gave its zone opens in ${held.zone}, not its own time`);
    const offsets = [...new Set(inputBars.map((b) => b.offset))].sort((a, b) => a - b).map(offsetName);
    check(offsets.every((o) => held.axisZone.includes(o)), `the axis names "${held.axisZone}", not ${offsets}`);
  } else if (!held.daily) {
    check(held.axisZone === 'UTC', `the axis names "${held.axisZone}", not UTC`);
  }
  await page.focus('#chart');
  await page.keyboard.press('x');
  // Longer values may wrap the legend and move the view: the bar shown is the last one in it.
  legend = await legendOf(page);
  const exactBar = legend.shownBar;
  const exactClose = inputBars[exactBar].close;
  check(legend.close === String(Number(exactClose)), `exact legend close "${legend.close}", the CSV's ${exactClose}`);
  plotNames.forEach((name, p) => {
    const text = plotRow(exactBar)[p];
    if (name in legend && text !== '') check(Number(legend[name]) === Number(text) && legend[name] === String(Number(text)),
      `exact legend ${name} "${legend[name]}", the CSV's ${text}`);
  });
  await page.keyboard.press('x');

  // The crosshair: the legend follows the bar under the mouse.
  const box = await (await page.$('#chart')).boundingBox();
  const [middleBar, middleX] = await page.evaluate(() => {
    const p = window.wvadPage, scale = p.chart.timeScale();
    const { from, to } = scale.getVisibleLogicalRange();
    const at = Math.round((from + to) / 2);
    return [p.drawn().first + at, scale.logicalToCoordinate(at)];
  });
  const middle = { x: box.x + middleX, y: box.y + box.height * 0.3 };
  await page.mouse.move(middle.x, middle.y);
  const hovered = await page.evaluate(() => ({ index: window.wvadPage.shown() }));
  legend = await legendOf(page);
  // A bar may be a pixel wide: the one beside it will do.
  check(Math.abs(hovered.index - middleBar) <= 1, `crosshair on bar ${middleBar} shows bar ${hovered.index}`);
  check(legend.close === fixed(inputBars[hovered.index].close), `legend close "${legend.close}" for bar ${hovered.index}`);
  check(legend.time === expectedTime(hovered.index, held.daily),
    `legend time "${legend.time}" for bar ${hovered.index}, not ${expectedTime(hovered.index, held.daily)}`);

  // Drawn: rising and falling candles and the WVAD line.
  const light = await page.screenshot({ type: 'png' });
  if (args.screenshot) writeFileSync(args.screenshot, light);
  const colours = await colourCounts(page, light, { rising: [27, 122, 75], falling: [192, 28, 40], wvad: [28, 95, 184],
    white: [255, 255, 255] });
  check(colours.white < colours.total * 0.98, `screenshot nearly blank`);
  for (const key of ['rising', 'falling', 'wvad'])
    check(colours[key] >= 20, `screenshot shows ${colours[key]} pixels of the ${key} colour`);

  // Wheel, drag and keys move the view; it stops at the data.
  await page.mouse.move(middle.x, middle.y);
  const start = await range(page);
  for (let i = 0; i < 3; ++i) await page.mouse.wheel({ deltaY: -400 });
  await frames(page);
  const zoomed = await range(page);
  check(zoomed.to - zoomed.from < (start.to - start.from) * 0.9,
    `wheel did not zoom in: ${start.from}..${start.to} then ${zoomed.from}..${zoomed.to}`);
  await page.mouse.down();
  await page.mouse.move(middle.x + 200, middle.y, { steps: 10 });
  await page.mouse.up();
  await frames(page);
  const panned = await range(page);
  check(panned.from < zoomed.from - 0.1 && panned.to < zoomed.to - 0.1,
    `drag did not pan to earlier bars: ${zoomed.from}..${zoomed.to} then ${panned.from}..${panned.to}`);
  const keys = {};
  await page.mouse.move(box.x + box.width / 2, box.y - 30);  // the crosshair off the chart
  await page.focus('#chart');
  for (const key of ['End', '+', '+', 'ArrowLeft', 'ArrowRight', '-', 'Home']) {
    await page.keyboard.press(key === '+' ? 'Equal' : key === '-' ? 'Minus' : key);
    await frames(page);
    keys[Object.keys(keys).length + key] = await range(page);
  }
  const [end, in1, in2, left, right, out, home] = Object.values(keys);
  const reach = held.count - 1;
  check(end.to >= reach - 0.5, `End shows bars to ${end.to}, not the last (${reach})`);
  // A view is ten bars at least: a shorter history shows whole.
  if (held.count >= 30) {
  check(in2.to - in2.from < (end.to - end.from) * 0.9, `+ did not zoom in: ${end.from}..${end.to} then ${in2.from}..${in2.to}`);
  check(left.to < in2.to - 0.5 && right.to > left.to + 0.5, `arrows did not pan: ${in2.to}, ${left.to}, ${right.to}`);
  check(out.to - out.from > (right.to - right.from) * 1.1, `- did not zoom out`);
  }
  check(Math.abs(home.from) < 1, `Home shows bars from ${home.from}, not the first`);
  check(await page.evaluate(() => window.wvadPage.shown()) === Math.min(reach, Math.round(home.to)),
    'the legend does not show the last bar in view');
  // The plots' lines: 2 px wide where a bar has 3 px or more, 1 px where the
  // bars are closer; both ways as the view changes.
  const widths = [];
  for (const bars of [60, held.count, 60]) {
    widths.push(await page.evaluate(async (bars) => {
      const p = window.wvadPage;
      p.setView(p.bars.count - bars, p.bars.count);
      // The library tells of its new range in its next frame.
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const range = p.chart.timeScale().getVisibleLogicalRange();
      const perBar = p.chart.timeScale().width() / (range.to - range.from);
      return { perBar, widths: p.lines.filter((l) => l.series).map((l) => l.series.options().lineWidth) };
    }, bars));
  }
  for (const { perBar, widths: w } of widths)
    check(w.every((x) => x === (perBar >= 3 ? 2 : 1)), `at ${perBar.toFixed(2)} px a bar the lines are ${w} px wide`);
  check(held.count < 600 || (widths[0].perBar >= 3 && widths[1].perBar < 3), `the views tried were ${widths.map((x) => x.perBar)} px a bar`);
  // Zoomed and dragged as far as they go, the first bar stays at the left edge
  // and the last within reach at the right.
  await page.mouse.move(middle.x, middle.y);
  for (let i = 0; i < 40; ++i) await page.mouse.wheel({ deltaY: 800 });
  await frames(page);
  const widest = await range(page);
  await page.mouse.down();
  await page.mouse.move(middle.x + 600, middle.y, { steps: 10 });
  await page.mouse.up();
  await page.keyboard.press('ArrowLeft');
  await frames(page);
  const leftmost = await range(page);
  for (const [what, r] of [['zoomed out', widest], ['dragged right', leftmost]])
    check(r.from >= -1 && r.to <= reach + 8 * reach / 1000, `${what}, the view spans bars ${r.from}..${r.to} of 0..${reach}`);
  await page.keyboard.press('End');
  for (let i = 0; i < 20; ++i) await page.keyboard.press('ArrowRight');
  await frames(page);
  const rightmost = await range(page);
  // Drawn from a coarser interval, the view ends at the start of its last merged bar.
  const merge = await page.evaluate(() => window.wvadPage.bars.count / window.wvadPage.levels[window.wvadPage.drawn().level].count);
  check(rightmost.from < reach && rightmost.to >= reach - 0.5 - merge && rightmost.to <= reach + 8 * merge,
    `panned right, the view spans bars ${rightmost.from}..${rightmost.to} of 0..${reach}`);

  // The warm-up shaded: the first bars' columns in the plots' pane are not the background.
  if (held.warmUp > 0 && held.averageWarmUp + 4 < held.count) {
    await page.focus('#chart');
    await page.evaluate(() => window.wvadPage.setView(0, window.wvadPage.data.averageWarmUp * 2 + 10));
    await page.mouse.move(box.x + box.width / 2, box.y - 30);
    await frames(page);
    const { shade, after, top, height } = await page.evaluate((warmUp) => {
      const p = window.wvadPage, scale = p.chart.timeScale();
      const panes = p.chart.panes();
      const top = panes[0].getHeight() + panes[1].getHeight() + 2;
      const first = p.drawn().first;
      return { shade: scale.logicalToCoordinate(Math.floor(warmUp / 2) - first),
        after: scale.logicalToCoordinate(Math.min(p.bars.count - 1, p.data.averageWarmUp + 3) - first), top,
        height: panes[2].getHeight() };
    }, held.warmUp);
    const shot = await page.screenshot({ type: 'png' });
    const at = (x) => colourCounts(page, shot, { background: [255, 255, 255] },
      { x: Math.round(box.x + x) - 1, y: Math.round(box.y + top + 20), width: 3, height: Math.round(height - 40) });
    const inside = await at(shade), outside = await at(after);
    const shaded = check(inside.background < inside.total * 0.3,
      `the warm-up is not shaded: ${inside.background} of ${inside.total} pixels white`);
    const clear = check(outside.background > outside.total * 0.5,
      `bars after the warm-up are shaded: ${outside.background} of ${outside.total} white`);
    // Beside the screenshot only when it shows a fault: docs/page.png is drawn with --screenshot too.
    if (args.screenshot && !(shaded && clear)) writeFileSync(args.screenshot.replace(/\.png$/, '-warm-up.png'), shot);
  }

  // Tab order: the chart first, then the library's attribution.
  await page.goto(pathToFileURL(args.page).href, { waitUntil: 'load' });
  await page.waitForFunction(() => window.wvadPage !== undefined);
  await page.keyboard.press('Tab');
  const first = await page.evaluate(() => document.activeElement.id);
  await page.keyboard.press('Tab');
  const second = await page.evaluate(() => document.activeElement.href || document.activeElement.id);
  check(first === 'chart', `the first tab stop is "${first}", not the chart`);
  check(/tradingview/.test(second), `the tab stop after the chart is "${second}", not the library's attribution`);

  // No serious or critical finding of axe-core, run inside the page.
  const require = createRequire(import.meta.url);
  await page.addScriptTag({ content: readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8') });
  const findings = await page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join('; ')})`));
  for (const finding of findings) failures.push(`axe-core: ${finding}`);

  // The dark theme: the same page drawn otherwise.
  const dark = await open({ width: 1280, height: 800 }, 'dark');
  await dark.page.mouse.move(middle.x, middle.y);
  const darkShot = await dark.page.screenshot({ type: 'png' });
  const darkColours = await colourCounts(dark.page, darkShot, { background: [22, 22, 29], shaded: [42, 42, 49] });
  darkColours.background += darkColours.shaded;
  check(!Buffer.from(darkShot).equals(Buffer.from(light)) && darkColours.background > darkColours.total * 0.3,
    `the dark theme's screenshot has ${darkColours.background} of ${darkColours.total} pixels of its background`);
  await dark.page.close();

  // A phone: every legend field on the screen, and the title whole.
  const phone = await open({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }, 'light');
  const laidOut = await phone.page.evaluate(() => ({
    fields: [...document.querySelectorAll('#legend [data-field]')].map((span) => {
      const r = span.getBoundingClientRect();
      return { field: span.dataset.field, left: r.left, right: r.right, width: r.width };
    }),
    page: document.documentElement.scrollWidth, title: document.querySelector('h1').scrollWidth,
    titleBox: document.querySelector('h1').clientWidth,
  }));
  for (const f of laidOut.fields)
    check(f.width > 0 && f.left >= 0 && f.right <= 390, `on a phone, legend ${f.field} spans ${f.left}..${f.right} of 390 px`);
  check(laidOut.page <= 390 && laidOut.title <= laidOut.titleBox, `on a phone, the page is ${laidOut.page} px wide, the title ${laidOut.title}`);
  // Zoomed all the way out on either screen, no more bars drawn than the chart has pixels across.
  for (const [screen, on] of [['a phone', phone.page], ['the desktop', page]]) {
    await on.bringToFront();
    const across = await on.evaluate(async () => {
      const p = window.wvadPage, scale = p.chart.timeScale();
      p.setView(0, p.bars.count - 1);
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const range = scale.getVisibleLogicalRange();
      return { bars: Math.round(range.to - range.from), pixels: scale.width(), interval: p.levels[p.drawn().level].name };
    });
    check(across.bars <= Math.max(100, across.pixels),
      `on ${screen}, zoomed out, ${across.bars} bars (${across.interval}) are drawn across ${across.pixels} px`);
  }
  await phone.page.close();

  // The chart as large as its place, at open and after the window changes size.
  const sizes = () => page.evaluate(() => {
    const place = document.getElementById('chart').getBoundingClientRect();
    const drawn = document.querySelector('#chart table').getBoundingClientRect();
    const even = (v) => Math.floor(v) - (Math.floor(v) % 2);
    return { place: `${even(place.width)}x${even(place.height)}`, drawn: `${drawn.width}x${drawn.height}` };
  });
  for (const viewport of [null, { width: 1000, height: 640 }, { width: 1280, height: 800 }]) {
    if (viewport) {
      await page.setViewport(viewport);
      await frames(page);
    }
    const { place, drawn } = await sizes();
    check(place === drawn, `at ${viewport ? viewport.width + 'x' + viewport.height : 'open'}, the chart is ${drawn} in a place of ${place}`);
  }

  console.log(`${args.page}: ${held.count} bars, loaded and drawn in ${loaded} ms`);
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.error(`page-test: ${args.page}: ${f}`);
  process.exit(1);
}
