// How long a market report written by `wvad --html --out-dir DIR` takes in
// headless Chromium: from navigation to the table drawn (two frames after
// load), and each column's sort from the press to the next frame drawn
// (the median of ten, five each way, and the slowest), then the slowest
// single sort of all. A yardstick, not a test.
//
//   node page/test/measure-report.mjs DIR/index.html [--chromium PATH]
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const { values: args, positionals } = parseArgs({
  allowPositionals: true,
  options: { chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' } },
});
if (positionals.length !== 1) throw new Error('give the report: DIR/index.html');

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  defaultViewport: { width: 1280, height: 800 },
});
try {
  const page = await browser.newPage();
  const opens = [];
  for (let i = 0; i < 5; ++i) {
    await page.goto('about:blank');
    const started = Date.now();
    await page.goto(pathToFileURL(positionals[0]).href, { waitUntil: 'load' });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    opens.push(Date.now() - started);
  }
  const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
  const rows = await page.evaluate(() => window.wvadReport.rows.length);
  console.log(`${positionals[0]}: ${rows} rows; open to the table drawn: median ${median(opens)} ms (${opens.join(', ')})`);
  const columns = await page.evaluate(() => Array.from(document.querySelectorAll('#report thead th'),
    (th, i) => [i, th.textContent, th.querySelector('button') !== null]).filter((c) => c[2]));
  let slowest = { took: 0, name: '' };
  for (const [index, name] of columns) {
    const times = await page.evaluate(async (column) => {
      const button = document.querySelectorAll('#report thead th')[column].querySelector('button');
      const took = [];
      for (let i = 0; i < 10; ++i) {
        const started = performance.now();
        button.click();
        await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
        took.push(performance.now() - started);
      }
      return took;
    }, index);
    const shortName = name.replace(/\W+$/, '').replace(/ \(.*$/, '');
    console.log(`  sort by ${shortName}: median ${median(times).toFixed(1)} ms, most ${Math.max(...times).toFixed(1)} ms`);
    if (Math.max(...times) > slowest.took) slowest = { took: Math.max(...times), name: shortName };
  }
  console.log(`  slowest single sort: ${slowest.took.toFixed(1)} ms (by ${slowest.name}), of ${10 * columns.length}`);
} finally {
  await browser.close();
}
