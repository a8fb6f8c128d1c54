// Measures a page written by `wvad --html` in headless Chromium: its size,
// the time to open and draw it, the script heap it keeps after opening and
// after zooming through every interval it draws, and how long a crosshair
// move, a wheel step and a drag step take to reach the screen at each zoom
// (the median and slowest of several); and how long other lengths take from
// the inputs to the screen. A yardstick, not a test.
//
// Each step is timed two ways. *Input to frame* (input-to-frame.mjs) is what
// a user feels: from the input event's own time stamp to the end of the frame
// that shows its effect, measured in the page. *Round trip* is the older
// figure, from node: the input sent over the DevTools protocol, then two
// animation frames awaited through page.evaluate; it holds the protocol's
// round trips and whole frames of waiting, which are not the page's. The same
// steps on an empty page, under both, give each measure's floor.
//
//   node page/test/measure-page.mjs PAGE.html [--chromium PATH]
import { statSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';
import { inputToFrameProbe, inputToFrameScript } from './input-to-frame.mjs';

const { values: args, positionals } = parseArgs({
  allowPositionals: true,
  options: { chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' } },
});
if (positionals.length !== 1) throw new Error('usage: measure-page.mjs PAGE.html [--chromium PATH]');

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--js-flags=--expose-gc'],
  defaultViewport: { width: 1280, height: 800 },
});
try {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(inputToFrameProbe);
  // Two frames, through the probe's own requestAnimationFrame: not counted as the page's.
  const twoFrames = () => new Promise((done) => {
    const frame = window.inputToFrame ? window.inputToFrame.raw : requestAnimationFrame;
    frame(() => frame(done));
  });
  const frames = () => page.evaluate(twoFrames);
  const heap = async () => {
    await page.evaluate(() => { gc(); gc(); });
    return Math.round((await page.metrics()).JSHeapUsedSize / 1e6);
  };
  const started = Date.now();
  await page.goto(pathToFileURL(positionals[0]).href, { waitUntil: 'load', timeout: 300000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 300000 });
  await frames();
  const opened = Date.now() - started;
  const openedInPage = Math.round(await page.evaluate(() => window.inputToFrame.opened()));
  const { bars, levels } = await page.evaluate(() => ({
    bars: window.wvadPage.bars.count, levels: window.wvadPage.levels.map((l) => `${l.name} (${l.count})`) }));
  console.log(`${positionals[0]}: ${bars} bars, ${(statSync(positionals[0]).size / 1e6).toFixed(1)} MB; intervals drawn: ${levels.join(', ')}`);
  console.log(`open to first candles: ${openedInPage} ms from the navigation's start to the end of the first frame drawn ` +
    `(${opened} ms from node); script heap kept: ${await heap()} MB`);

  const box = await (await page.$('#chart')).boundingBox();
  const y = box.y + box.height * 0.3;
  const summary = (took) => {
    took.sort((a, b) => a - b);
    return { median: took[took.length >> 1], slowest: took[took.length - 1] };
  };
  // An input step under both measures: { felt, roundTrip }, each { median, slowest }.
  async function timedOn(on, step, times) {
    const felt = [], roundTrip = [];
    for (let i = 0; i < times; ++i) {
      await on.evaluate(() => window.inputToFrame.arm());
      const start = Date.now();
      await step(i);
      await on.evaluate(twoFrames);
      roundTrip.push(Date.now() - start);
      felt.push(Math.round((await on.evaluate(() => window.inputToFrame.result())).ms));
    }
    return { felt: summary(felt), roundTrip: summary(roundTrip) };
  }
  const timed = (step, times = 8) => timedOn(page, step, times);
  const nothing = [];
  for (let i = 0; i < 8; ++i) {
    const start = Date.now();
    await frames();
    nothing.push(Date.now() - start);
  }
  console.log(`round trip of two frames, nothing done: ${summary(nothing).median} ms`);

  const shown = () => page.evaluate(() => {
    const p = window.wvadPage, v = p.view();
    return `${p.levels[p.drawn().level].name}, ${Math.round(v.to - v.from)} bars of the file`;
  });
  const slowest = { felt: 0, roundTrip: 0 };
  // Out from the opening view to the whole history, a wheel step at a time,
  // with a drag step and a crosshair move at each zoom; then back in. Each
  // interval drawn gets a line: the median and slowest of its steps.
  for (const [direction, deltaY] of [['out', 300], ['in', -300]]) {
    const byLevel = new Map();
    for (let zoom = 0; zoom < 120; ++zoom) {
      await page.mouse.move(box.x + box.width / 2, y);
      const wheel = await timed(() => page.mouse.wheel({ deltaY }), 1);
      const cross = await timed((i) => page.mouse.move(box.x + 100 + i * 60, y), 1);
      await page.mouse.move(box.x + 300, y);
      await page.mouse.down();
      const drag = await timed(() => page.mouse.move(box.x + 300 + 20 * (zoom % 2 ? -1 : 1), y), 1);
      await page.mouse.up();
      const name = await shown();
      const level = name.split(',')[0];
      if (!byLevel.has(level)) byLevel.set(level, { felt: { wheel: [], drag: [], cross: [] },
        roundTrip: { wheel: [], drag: [], cross: [] }, views: [] });
      const entry = byLevel.get(level);
      for (const measure of ['felt', 'roundTrip']) {
        entry[measure].wheel.push(wheel[measure].median);
        entry[measure].drag.push(drag[measure].median);
        entry[measure].cross.push(cross[measure].median);
        slowest[measure] = Math.max(slowest[measure], wheel[measure].slowest, drag[measure].slowest, cross[measure].slowest);
      }
      entry.views.push(name.split(', ')[1]);
      const view = await page.evaluate(() => window.wvadPage.view());
      if (direction === 'out' ? view.from <= 0.5 && view.to >= bars - 1.5 : view.to - view.from < 150) break;
    }
    const figure = (list) => {
      const sorted = [...list].sort((a, b) => a - b);
      return `${sorted[sorted.length >> 1]} ms (slowest ${sorted[sorted.length - 1]})`;
    };
    const steps = (m) => `wheel ${figure(m.wheel)}, drag step ${figure(m.drag)}, crosshair ${figure(m.cross)}`;
    for (const [level, e] of byLevel)
      console.log(`zoom ${direction}, ${level}, views of ${e.views[0]} to ${e.views[e.views.length - 1]}: ` +
        `input to frame: ${steps(e.felt)}; round trip: ${steps(e.roundTrip)}`);
  }
  console.log(`slowest step of all: input to frame ${slowest.felt} ms, round trip ${slowest.roundTrip} ms; ` +
    `script heap after zooming through every interval: ${await heap()} MB`);

  // Other lengths: from writing them in the inputs (the Draw button) to the
  // end of the frame that shows the lines, at the opening view; and as the
  // older figure, to the end of two animation frames.
  if (await page.evaluate(() => window.wvadPage.kernel().then(() => true, () => false))) {
    await page.evaluate(() => window.wvadPage.setView(window.wvadPage.bars.count - 2000, window.wvadPage.bars.count));
    const pairs = [[100, 20], [1000, 1], [1, 1000], [1000, 1000], [24, 6], [500, 50], [10, 3]];
    const took = [];
    for (const [sum, avg] of pairs) {
      const ms = await page.evaluate(async (sum, avg) => {
        document.getElementById('sum-length').value = String(sum);
        document.getElementById('avg-length').value = String(avg);
        const probe = window.inputToFrame;
        probe.armNow();
        const start = performance.now();
        document.getElementById('lengths').requestSubmit();
        await new Promise((done) => probe.raw(() => probe.raw(done)));
        const twoFrames = performance.now() - start;
        const felt = (await probe.result()).ms;
        if (window.wvadPage.lengths().sum !== sum) throw new Error(`lengths ${sum}, ${avg} not drawn`);
        return `${Math.round(felt)} ms (${Math.round(twoFrames)})`;
      }, sum, avg);
      took.push(`${sum}, ${avg}: ${ms}`);
    }
    console.log(`other lengths, written to the end of the frame drawn (to two frames): ${took.join('; ')}; ` +
      `script heap: ${await heap()} MB`);
  } else {
    console.log('other lengths: the page has no kernel');
  }

  // The browser's own share: the same steps on an element of the chart's
  // size that takes the wheel and the mouse as the library does and draws
  // nothing; last, so that the page measured is never in the background.
  const empty = await browser.newPage();
  await empty.bringToFront();
  await empty.setContent(`<script>${inputToFrameScript}</script><div id="chart" style="position:absolute;left:${box.x}px;top:${box.y}px;` +
    `width:${box.width}px;height:${box.height}px"></div><script>const c = document.getElementById('chart');
    c.addEventListener('wheel', (e) => e.preventDefault(), { passive: false });
    for (const type of ['mousemove', 'mousedown', 'mouseup']) c.addEventListener(type, () => {});</script>`);
  const emptyTimed = (step) => timedOn(empty, step, 16);
  await empty.mouse.move(box.x + box.width / 2, y);
  const emptyWheel = await emptyTimed((i) => empty.mouse.wheel({ deltaY: i % 2 ? 300 : -300 }));
  const emptyCross = await emptyTimed((i) => empty.mouse.move(box.x + 100 + i * 60, y));
  await empty.mouse.move(box.x + 300, y);
  await empty.mouse.down();
  const emptyDrag = await emptyTimed((i) => empty.mouse.move(box.x + 300 + 20 * (i % 2 ? -1 : 1), y));
  await empty.mouse.up();
  await empty.close();
  const emptySteps = (m) => `wheel ${emptyWheel[m].median} ms, drag step ${emptyDrag[m].median} ms, ` +
    `crosshair ${emptyCross[m].median} ms`;
  console.log(`the same steps on an empty page (each measure's floor): input to frame: ${emptySteps('felt')}; ` +
    `round trip: ${emptySteps('roundTrip')}`);
} finally {
  await browser.close();
}
