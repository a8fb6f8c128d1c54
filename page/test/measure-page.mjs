// Measures a page written by `wvad --html` in headless Chromium: the time to
// open and draw it, the script heap it keeps, and how long a crosshair move,
// a wheel zoom and a drag step take to reach the screen (each the median of
// ten, two animation frames included). A yardstick, not a test.
//
//   node page/test/measure-page.mjs PAGE.html [--chromium PATH]
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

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
  const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const started = Date.now();
  await page.goto(pathToFileURL(positionals[0]).href, { waitUntil: 'load', timeout: 300000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 300000 });
  await frames();
  const opened = Date.now() - started;
  await page.evaluate(() => { gc(); gc(); });
  const { JSHeapUsedSize } = await page.metrics();
  const bars = await page.evaluate(() => window.wvadPage.bars.time.length);
  console.log(`${positionals[0]}: ${bars} bars`);
  console.log(`open and draw: ${opened} ms; script heap kept: ${Math.round(JSHeapUsedSize / 1e6)} MB`);

  const box = await (await page.$('#chart')).boundingBox();
  const y = box.y + box.height * 0.3;
  async function median(label, step) {
    const times = [];
    for (let i = 0; i < 10; ++i) {
      const start = Date.now();
      await step(i);
      await frames();
      times.push(Date.now() - start);
    }
    times.sort((a, b) => a - b);
    console.log(`${label}: ${times[5]} ms (slowest ${times[9]} ms)`);
  }
  await median('crosshair move', (i) => page.mouse.move(box.x + 100 + i * 50, y));
  await median('wheel zoom out', () => page.mouse.wheel({ deltaY: 600 }));
  await median('crosshair move, zoomed out', (i) => page.mouse.move(box.x + 100 + i * 50, y));
  await page.mouse.move(box.x + 300, y);
  await page.mouse.down();
  await median('drag step, zoomed out', (i) => page.mouse.move(box.x + 300 + (i + 1) * 30, y));
  await page.mouse.up();
  await median('wheel zoom in', () => page.mouse.wheel({ deltaY: -300 }));
  await median('two frames, nothing done', () => Promise.resolve());
} finally {
  await browser.close();
}
