// Opens a page written by `wvad --html` in headless Chromium from its file
// URL and checks it as a reader would see it: no console error and no
// network request, the chart drawn, the first and last bars' values equal to
// the input CSV's and the plots equal to the CSV that wvad wrote, the legend
// following the crosshair, zoom by the wheel and pan by dragging.
//
//   node page/test/page-test.mjs --page PAGE.html --bars INPUT.csv --plots PLOTS.csv
//        [--screenshot FILE.png] [--chromium PATH] [--width W --height H]
//
// Exits 1 with a message per failed check.
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const { values: args } = parseArgs({
  options: {
    page: { type: 'string' },
    bars: { type: 'string' },
    plots: { type: 'string' },
    screenshot: { type: 'string' },
    chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' },
    width: { type: 'string', default: '1280' },
    height: { type: 'string', default: '800' },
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

// Unix seconds of a time as the input writes it (UTC).
function unixSeconds(text) {
  if (/^-?\d+$/.test(text)) return Number(text);
  const m = /^(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d)(?:\.\d+)?)?)?$/.exec(text);
  if (!m) throw new Error(`${args.bars}: time not understood by the test: ${text}`);
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +(m[4] || 0), +(m[5] || 0), +(m[6] || 0)) / 1000;
}

function barsOf(path) {
  const { header, rows } = readCsv(path);
  const column = (...names) => header.findIndex((h) => names.includes(h.trim().toLowerCase()));
  const date = column('date', 'time', 'datetime', 'timestamp');
  const clock = header.findIndex((h, i) => i !== date && h.trim().toLowerCase() === 'time');
  const at = Object.fromEntries(['open', 'high', 'low', 'close', 'volume'].map((k) => [k, column(k)]));
  return rows.map((r) => ({
    time: unixSeconds(clock >= 0 ? `${r[date]} ${r[clock]}` : r[date]),
    ...Object.fromEntries(Object.entries(at).map(([k, i]) => [k, r[i]])),
  }));
}

const inputBars = barsOf(args.bars);
const plotCsv = readCsv(args.plots);
const plotNames = plotCsv.header.slice(1);
const plotRow = (i) => plotCsv.rows[i].slice(1);

// --- the page in the browser ---------------------------------------------

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  defaultViewport: { width: Number(args.width), height: Number(args.height) },
});
try {
  const page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') failures.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => failures.push(`request failed: ${r.url()}`));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith('file:') && !url.startsWith('data:') && !url.startsWith('blob:'))
      failures.push(`the page asked the network for ${url}`);
  });
  const url = pathToFileURL(args.page).href;
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 120000 });
  // Two frames, so that the library has drawn what it scheduled.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const loaded = Date.now() - started;

  const held = await page.evaluate(() => {
    const p = window.wvadPage;
    const n = p.bars.time.length;
    const pick = (i) => ({
      time: p.bars.time[i],
      open: p.bars.open[i], high: p.bars.high[i], low: p.bars.low[i], close: p.bars.close[i],
      volume: p.bars.volume[i],
      plots: p.lines.map((l) => l.values[i]),
      candle: p.candles.data()[i],
      volumeBar: p.volume.data()[i],
      lineData: p.lines.map((l) => l.series ? l.series.data()[i] : { zeroLine: l.priceLine.options().price }),
    });
    const legend = {};
    for (const span of document.querySelectorAll('#legend > span')) legend[span.dataset.field] = span.querySelector('b').textContent;
    return {
      count: n, placed: p.candles.data().length, names: p.lines.map((l) => l.name), daily: p.bars.daily,
      first: pick(0), last: pick(n - 1), shown: p.shown(), legend, title: document.title,
    };
  });

  // The bars: the CSV's count, and the first and last bar's every value.
  check(held.count === inputBars.length, `page holds ${held.count} bars, the CSV ${inputBars.length}`);
  check(held.placed === held.count, `the chart places ${held.placed} of the ${held.count} bars`);
  check(held.count === plotCsv.rows.length, `page holds ${held.count} bars, the plots CSV ${plotCsv.rows.length}`);
  check(JSON.stringify(held.names) === JSON.stringify(plotNames),
    `plot names ${JSON.stringify(held.names)}, the CSV's ${JSON.stringify(plotNames)}`);
  check(held.title.startsWith('WVAD') && held.title.includes(basename(args.bars)) &&
    /lengths|SumLength/.test(held.title), `title "${held.title}" lacks WVAD, ${basename(args.bars)} or the lengths`);
  for (const [which, index] of [['first', 0], ['last', inputBars.length - 1]]) {
    const bar = inputBars[index], got = held[which];
    check(got.time === bar.time, `${which} bar: time ${got.time}, the CSV's ${bar.time}`);
    for (const key of ['open', 'high', 'low', 'close', 'volume'])
      check(got[key] === Number(bar[key]), `${which} bar: ${key} ${got[key]}, the CSV's ${bar[key]}`);
    for (const key of ['open', 'high', 'low', 'close'])
      check(got.candle && got.candle[key] === Number(bar[key]), `${which} bar: the candle's ${key} ${got.candle && got.candle[key]}`);
    check(got.volumeBar && got.volumeBar.value === Number(bar.volume), `${which} bar: the volume bar ${got.volumeBar && got.volumeBar.value}`);
    const want = plotRow(index);
    want.forEach((text, p) => {
      const expected = text === '' ? null : Number(text);
      check(got.plots[p] === expected, `${which} bar: ${plotNames[p]} ${got.plots[p]}, the CSV's ${text}`);
      const series = got.lineData[p];
      if ('zeroLine' in series)
        check(series.zeroLine === 0 && expected === 0, `${which} bar: ${plotNames[p]} drawn at ${series.zeroLine}, the CSV's ${text}`);
      else
        check(expected === null ? series.value === undefined : series.value === expected,
          `${which} bar: the ${plotNames[p]} line holds ${series.value}, the CSV's ${text}`);
    });
  }
  // The legend shows the last bar until the crosshair moves, every digit.
  const last = inputBars[inputBars.length - 1];
  check(held.shown === held.count - 1, `legend shows bar ${held.shown}, not the last`);
  for (const key of ['open', 'high', 'low', 'close', 'volume'])
    check(Number(held.legend[key]) === Number(last[key]), `legend ${key} "${held.legend[key]}", the CSV's ${last[key]}`);
  plotNames.forEach((name, p) => {
    if (!(name in held.legend)) return;  // the zero line is not in the legend
    const text = plotRow(plotCsv.rows.length - 1)[p];
    check(Number(held.legend[name]) === Number(text), `legend ${name} "${held.legend[name]}", the CSV's ${text}`);
  });
  check(['WVAD', 'WVAD Avg'].every((name) => name in held.legend), `legend lacks WVAD or WVAD Avg: ${Object.keys(held.legend)}`);

  // The crosshair: the legend follows the bar under the mouse.
  const box = await (await page.$('#chart')).boundingBox();
  const [middleBar, middleX] = await page.evaluate(() => {
    const scale = window.wvadPage.chart.timeScale();
    const { from, to } = scale.getVisibleLogicalRange();
    const bar = Math.min(window.wvadPage.bars.time.length - 1, Math.max(0, Math.round((from + to) / 2)));
    return [bar, scale.logicalToCoordinate(bar)];
  });
  const middle = { x: box.x + middleX, y: box.y + box.height * 0.3 };
  await page.mouse.move(middle.x, middle.y);
  const hovered = await page.evaluate(() => {
    const p = window.wvadPage;
    const i = p.shown();
    return { index: i, time: document.querySelector('#legend [data-field=time] b').textContent,
      close: document.querySelector('#legend [data-field=close] b').textContent, value: p.bars.close[i],
      seconds: p.bars.time[i] };
  });
  // A bar may be a pixel wide: the one beside it will do.
  check(Math.abs(hovered.index - middleBar) <= 1, `crosshair on bar ${middleBar} shows bar ${hovered.index}`);
  check(Number(hovered.close) === hovered.value, `legend close "${hovered.close}" for bar ${hovered.index} holding ${hovered.value}`);
  const iso = new Date(hovered.seconds * 1000).toISOString();
  const withSeconds = inputBars.some((bar) => bar.time % 60 !== 0);
  const expectedTime = held.daily ? iso.slice(0, 10) : iso.slice(0, 10) + ' ' + iso.slice(11, withSeconds ? 19 : 16);
  check(hovered.time === expectedTime, `legend time "${hovered.time}" for bar ${hovered.index}, not ${expectedTime}`);

  // Drawn: the screenshot, crosshair and all, shows rising and falling
  // candles and the WVAD line.
  const shot = await page.screenshot({ type: 'png' });
  if (args.screenshot) writeFileSync(args.screenshot, shot);
  const colours = await page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const near = (i, [r, g, b]) => Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) < 40;
    const counts = { rising: 0, falling: 0, wvad: 0, notWhite: 0, total: pixels.length / 4 };
    for (let i = 0; i < pixels.length; i += 4) {
      if (near(i, [38, 162, 105])) counts.rising++;
      if (near(i, [192, 28, 40])) counts.falling++;
      if (near(i, [28, 113, 216])) counts.wvad++;
      if (pixels[i] < 250 || pixels[i + 1] < 250 || pixels[i + 2] < 250) counts.notWhite++;
    }
    return counts;
  }, Buffer.from(shot).toString('base64'));
  check(colours.notWhite > colours.total * 0.02, `screenshot nearly blank: ${colours.notWhite} of ${colours.total} pixels drawn`);
  for (const key of ['rising', 'falling', 'wvad'])
    check(colours[key] >= 20, `screenshot shows ${colours[key]} pixels of the ${key} colour`);

  // Zoom with the wheel, pan by dragging.
  const range = () => page.evaluate(() => window.wvadPage.chart.timeScale().getVisibleLogicalRange());
  const before = await range();
  for (let i = 0; i < 3; ++i) await page.mouse.wheel({ deltaY: -400 });
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const zoomed = await range();
  check(zoomed.to - zoomed.from < (before.to - before.from) * 0.9,
    `wheel did not zoom in: ${before.from}..${before.to} then ${zoomed.from}..${zoomed.to}`);
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.down();
  await page.mouse.move(middle.x + 200, middle.y, { steps: 10 });
  await page.mouse.up();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const panned = await range();
  check(panned.from < zoomed.from - 0.1 && panned.to < zoomed.to - 0.1,
    `drag did not pan to earlier bars: ${zoomed.from}..${zoomed.to} then ${panned.from}..${panned.to}`);

  console.log(`${args.page}: ${held.count} bars, loaded and drawn in ${loaded} ms`);
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.error(`page-test: ${args.page}: ${f}`);
  process.exit(1);
}
