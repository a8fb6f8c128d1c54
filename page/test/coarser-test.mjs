// The coarser intervals of a page written by `wvad --html` after its lengths
// change, in headless Chromium: a coarser bar's WVAD and WVAD Avg are those
// of the last bar it merges, so each line drawn at a coarser interval, and
// the legend's exact values, equal the rows of `wvad --sum N --avg M`'s CSV
// that end each of the interval's periods, to the bit (a NaN where the
// line has no point). Checked at the coarsest interval the lengths were
// changed at, at a finer one zoomed into afterwards, and back.
//
//   node page/test/coarser-test.mjs --page PAGE.html --own PLOTS.csv
//        --pair N,M=PLOTS-N-M.csv --pair ... [--chromium PATH]
//
// The bars must carry no zone of their own (their periods are UTC's) and
// need more than one coarser interval. Exits 1 with a message per failed check.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';
import { PERIODS, periodOf } from '../chart/coarser.mjs';

const { values: args } = parseArgs({
  options: {
    page: { type: 'string' },
    own: { type: 'string' },
    pair: { type: 'string', multiple: true, default: [] },
    chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' },
  },
});
if (!args.page || !args.own || args.pair.length < 2) throw new Error('--page, --own and two --pair are required');

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
  return condition;
}

// The CSV's times (Unix seconds, read as UTC) and its WVAD and WVAD Avg.
function plotsOf(path) {
  const lines = readFileSync(path, 'utf8').split(/\r?\n/).filter((l) => l !== '');
  const times = [], columns = [[], []];
  lines.slice(1).forEach((line, i) => {
    const fields = line.split(',');
    const time = /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d)$/.exec(fields[0]);
    if (!time) throw new Error(`${path}:${i + 2}: "${fields[0]}" is not a time of the form 2010-01-04 09:30`);
    times.push(Date.UTC(+time[1], +time[2] - 1, +time[3], +time[4], +time[5]) / 1000);
    for (const k of [0, 1]) {
      const text = fields[k + 1], value = text === 'nan' ? NaN : Number(text);
      if (text === '' || (Number.isNaN(value) && text !== 'nan')) throw new Error(`${path}:${i + 2}: "${text}" is not a number`);
      columns[k].push(value);
    }
  });
  return { times, columns };
}
const pairs = args.pair.map((text) => {
  const found = /^(\d+),(\d+)=(.+)$/.exec(text);
  if (!found) throw new Error(`--pair ${text}: not N,M=FILE`);
  return { sum: Number(found[1]), avg: Number(found[2]), plots: plotsOf(found[3]) };
});
const own = plotsOf(args.own);

// An interval's periods, as the page takes them (its own table and rule):
// the bars of one five minutes (one quarter hour, hour, ...) of the clock,
// weeks from Monday.
const periodSeconds = Object.fromEntries(PERIODS.map(([seconds, name]) => [name, seconds]));
// For each period of the interval `name`, its first bar and its last.
function periodsOf(times, name) {
  const seconds = periodSeconds[name];
  if (!seconds) throw new Error(`the page has an interval "${name}" that this test does not know`);
  const periods = [];
  let before = NaN;
  times.forEach((t, i) => {
    const period = periodOf(t, 0, seconds);
    if (period !== before) periods.push({ first: i, last: i });
    periods[periods.length - 1].last = i;
    before = period;
  });
  return periods;
}

const bitsOf = (v) => Buffer.from(new Float64Array([v]).buffer).toString('hex');
const same = (got, want) => Number.isNaN(want) ? got === undefined || Number.isNaN(got) : got !== undefined && bitsOf(got) === bitsOf(want);

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
});
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// What the library holds of both lines, the interval they are drawn at, and
// the legend's bar and its exact WVAD and WVAD Avg, with the pointer on a
// bar of the plots' pane (at `along`, a fraction of the chart's width).
async function drawnBy(page, along = 0.5) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('chart').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  await page.mouse.move(box.x + box.width * along, box.y + box.height * 0.8);
  await frames(page);
  return page.evaluate(() => {
  const p = window.wvadPage, drawn = p.drawn();
  const exactWas = p.exact();
  p.setExact(true);
  const legend = ['WVAD', 'WVAD Avg'].map((name) =>
    document.querySelector(`#legend [data-field="${name}"] b`).textContent);
  p.setExact(exactWas);
  return {
    level: drawn.level, name: p.levels[drawn.level].name, levels: p.levels.map((l) => l.name),
    lines: [0, 1].map((k) => p.lines[k].series.data().map((point) => [point.time, point.value])),
    shown: p.shown(), legend, lengths: p.lengths(),
  };
  });
}

// The drawn lines and the legend against the CSV of the lengths shown, by the rule.
function checkDrawn(drawn, expected, how) {
  const where = `${drawn.lengths.sum}, ${drawn.lengths.avg} at ${drawn.name} (${how})`;
  const periods = periodsOf(expected.times, drawn.name);
  const firstOf = new Map(periods.map((p, g) => [expected.times[p.first], g]));
  ['WVAD', 'WVAD Avg'].forEach((name, k) => {
    const points = drawn.lines[k];
    const start = firstOf.get(points[0]?.[0]);
    if (!check(start !== undefined && start + points.length <= periods.length,
      `${where}: ${name}'s ${points.length} points from time ${points[0]?.[0]} are not bars of ${periods.length} periods`)) return;
    let wrong = 0;
    points.forEach(([time, value], j) => {
      const period = periods[start + j], want = expected.columns[k][period.last];
      const right = time === expected.times[period.first] && same(value, want);
      if (!right && wrong++ < 3)
        failures.push(`${where}: ${name} of the bar at ${time} is ${value}, the CSV's ${want} on its last bar (row ${period.last + 2})`);
    });
    check(wrong === 0, `${where}: ${name} differs from the CSV's last bar of the period on ${wrong} of ${points.length} bars`);
  });
  // The legend's bar: the period that starts with the bar it names.
  const shown = periods.find((p) => p.first === drawn.shown);
  if (!check(shown !== undefined, `${where}: the legend shows bar ${drawn.shown}, which starts no period`)) return;
  drawn.legend.forEach((text, k) => {
    const want = expected.columns[k][shown.last];
    check(Number.isNaN(want) ? text === '\u2014' : text === String(want),
      `${where}: the legend's exact ${k ? 'WVAD Avg' : 'WVAD'} reads "${text}", the CSV's ${want} on the period's last bar`);
  });
}

async function typeLengths(page, sum, avg) {
  for (const [id, value] of [['sum-length', sum], ['avg-length', avg]]) {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.press('Backspace');
    await page.type(`#${id}`, String(value));
  }
  await page.click('#lengths button[type="submit"]');
  await frames(page);
}
// The view set to `from`..`to` in bars of the file, and the interval it is drawn at.
async function view(page, from, to) {
  await page.evaluate((from, to) => window.wvadPage.setView(from, to), from, to);
  await frames(page);
  return drawnBy(page, 0.7);
}

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') failures.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  await page.goto(pathToFileURL(args.page).href, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 120000 });
  await page.evaluate(() => window.wvadPage.kernel());
  const count = own.times.length;

  // Zoomed all the way out: the coarsest interval.
  let drawn = await view(page, 0, count - 1);
  const { levels } = drawn;
  if (!check(levels.length >= 3 && drawn.level === levels.length - 1,
    `${count} bars: intervals ${levels.join(', ')}, drawn at ${drawn.name}; the test needs two coarser than the file's`))
    throw new Error('no coarser intervals to test');
  checkDrawn(drawn, own, 'its own lengths');

  // Other lengths, typed in at the coarsest interval.
  const [first, second] = pairs;
  await typeLengths(page, first.sum, first.avg);
  checkDrawn(await drawnBy(page), first.plots, 'typed in at the coarsest');
  checkDrawn(await drawnBy(page, 0.3), first.plots, 'typed in at the coarsest, another bar');

  // Zoomed in to the next finer interval, which took no part in the change:
  // a view of few enough of its bars for it (of 20,000 one-minute bars,
  // 1,600 five-minute bars), too many of the file's.
  const finer = levels.length - 2;
  const across = Math.round(count * 0.4), middle = Math.round(count / 2);
  drawn = await view(page, middle - across / 2, middle + across / 2);
  if (check(drawn.level === finer, `zoomed to ${across} bars, drawn at ${drawn.name}, not ${levels[finer]}`))
    checkDrawn(drawn, first.plots, 'zoomed in after the change');

  // Changed again there, and zoomed out: the coarsest takes the new lines too.
  await typeLengths(page, second.sum, second.avg);
  checkDrawn(await drawnBy(page), second.plots, 'typed in at the finer');
  drawn = await view(page, 0, count - 1);
  checkDrawn(drawn, second.plots, 'zoomed out after the change');

  // Back to the run's own lengths, then in again.
  const ownLengths = await page.evaluate(() => ({ sum: window.wvadPage.data.sumLength, avg: window.wvadPage.data.averageLength }));
  await typeLengths(page, ownLengths.sum, ownLengths.avg);
  checkDrawn(await drawnBy(page), own, 'back to its own lengths');
  drawn = await view(page, middle - across / 2, middle + across / 2);
  checkDrawn(drawn, own, 'its own lengths, zoomed in');
  // Wheel steps out from the file's own bars to the whole history, then back
  // in: each step changes the view's width by the wheel's factor, where the
  // interval changes too, and every interval is drawn on the way (the view
  // once jumped to three or four times its width on a change, over an interval).
  await view(page, count - 400, count - 1);
  const box = await (await page.$('#chart')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.3);
  for (const [direction, deltaY] of [['out', 300], ['in', -300]]) {
    const seen = new Set();
    let width = null;
    for (let step = 0; step < 80; ++step) {
      await page.mouse.wheel({ deltaY });
      await frames(page);
      const { span, level } = await page.evaluate(() => {
        const p = window.wvadPage, v = p.view();
        return { span: v.to - v.from, level: p.levels[p.drawn().level].name };
      });
      seen.add(level);
      const ratio = width === null ? 1 : span / width;
      check(ratio < 1.5 && ratio > 1 / 1.5,
        `zooming ${direction}, a wheel step at ${level} took the view from ${Math.round(width)} to ${Math.round(span)} bars`);
      width = span;
      if (direction === 'out' ? span >= count - 1 : level === levels[0] && span < 200) break;
    }
    check(levels.every((name) => seen.has(name)), `zooming ${direction} drew ${[...seen].join(', ')}, not every interval of ${levels.join(', ')}`);
  }
  console.log(`${args.page}: ${count} bars at ${levels.join(', ')}; lengths ${pairs.map((p) => `${p.sum}, ${p.avg}`).join('; ')} ` +
    'drawn at the coarser intervals as the CSV has them on each period\'s last bar');
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.error(`coarser-test: ${args.page}: ${f}`);
  process.exit(1);
}
