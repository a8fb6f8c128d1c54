// Other lengths in a page written by `wvad --html`, in headless Chromium: for
// each pair of lengths, the page's two lines (read from its data, as bytes)
// equal the CSV of `wvad --sum N --avg M` to the bit, a NaN for a NaN; the
// pairs are asked for by the URL's fragment on opening, by the inputs and by
// a new fragment; the inputs write the fragment; the run's own lengths bring
// back the lines it shipped; input that is no length leaves the lines as
// they were, with a message; no console error, no network request.
//
//   node page/test/lengths-test.mjs --page PAGE.html --own PLOTS.csv
//        --pair N,M=PLOTS-N-M.csv --pair ... [--chromium PATH]
//
// Exits 1 with a message per failed check.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const { values: args } = parseArgs({
  options: {
    page: { type: 'string' },
    own: { type: 'string' },
    pair: { type: 'string', multiple: true, default: [] },
    chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' },
  },
});
if (!args.page || !args.own || args.pair.length < 3) throw new Error('--page, --own and three --pair are required');

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
  return condition;
}

// WVAD and WVAD Avg of the program's CSV, as doubles.
function plotsOf(path) {
  const lines = readFileSync(path, 'utf8').split(/\r?\n/).filter((l) => l !== '');
  const columns = [[], []];
  lines.slice(1).forEach((line, i) => {
    const fields = line.split(',');
    for (const k of [0, 1]) {
      const text = fields[k + 1];
      const value = text === 'nan' ? NaN : Number(text);
      if (text === '' || (Number.isNaN(value) && text !== 'nan')) throw new Error(`${path}:${i + 2}: "${text}" is not a number`);
      columns[k].push(value);
    }
  });
  return columns;
}
const pairs = args.pair.map((text) => {
  const found = /^(\d+),(\d+)=(.+)$/.exec(text);
  if (!found) throw new Error(`--pair ${text}: not N,M=FILE`);
  return { sum: Number(found[1]), avg: Number(found[2]), plots: plotsOf(found[3]) };
});
const own = plotsOf(args.own);

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
});
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

async function open(fragment) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') failures.push(`${fragment}: console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`${fragment}: page error: ${e.message}`));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith('file:') && !url.startsWith('data:') && !url.startsWith('blob:'))
      failures.push(`${fragment}: the page asked the network for ${url}`);
  });
  await page.goto(pathToFileURL(args.page).href + fragment, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 120000 });
  await page.evaluate(() => window.wvadPage.kernel());
  await frames(page);
  return page;
}

// What the page shows: its lines' bytes, the lengths, the warm-up, the labels.
const shownBy = (page) => page.evaluate(() => {
  const p = window.wvadPage;
  const base64 = (values) => {
    const bytes = new Uint8Array(values.buffer, values.byteOffset, values.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  return {
    lines: [base64(p.plots[0].values), base64(p.plots[1].values)], lengths: p.lengths(), warmUp: p.warmUp(),
    pane: [...document.querySelectorAll('.pane-label')].map((l) => l.textContent)[2],
    title: document.title, fragment: location.hash,
    message: document.getElementById('lengths-message').textContent,
    invalid: ['sum-length', 'avg-length'].map((id) => document.getElementById(id).getAttribute('aria-invalid')),
  };
});
const valuesOf = (text) => {
  const bytes = Buffer.from(text, 'base64');
  return new Float64Array(bytes.buffer, bytes.byteOffset, bytes.length / 8);
};
const bitsOf = (v) => Buffer.from(new Float64Array([v]).buffer).toString('hex');

// The lines equal `expected` to the bit, a NaN for a NaN; and the labels say
// the lengths.
function checkShows(shown, sum, avg, expected, how) {
  const where = `${sum}, ${avg} (${how})`;
  check(shown.lengths.sum === sum && shown.lengths.avg === avg,
    `${where}: the page shows lengths ${shown.lengths.sum}, ${shown.lengths.avg}`);
  ['WVAD', 'WVAD Avg'].forEach((name, k) => {
    const got = valuesOf(shown.lines[k]), want = expected[k];
    if (!check(got.length === want.length, `${where}: ${name} has ${got.length} values, the CSV ${want.length}`)) return;
    let wrong = 0;
    for (let i = 0; i < want.length; ++i) {
      const same = Number.isNaN(want[i]) ? Number.isNaN(got[i]) : bitsOf(got[i]) === bitsOf(want[i]);
      if (!same && wrong++ < 3) failures.push(`${where}: ${name} of bar ${i} is ${got[i]} (${bitsOf(got[i])}), the CSV's ${want[i]}`);
    }
    check(wrong === 0, `${where}: ${name} differs from the CSV on ${wrong} bars`);
  });
  const count = expected[0].length, warmUp = Math.min(count, Math.max(sum, avg) - 1);
  check(shown.warmUp.wvad === warmUp && shown.warmUp.average === (warmUp ? Math.min(count, warmUp + avg - 1) : 0),
    `${where}: warm-up ${JSON.stringify(shown.warmUp)}`);
  check(shown.pane === `WVAD ${sum}, ${avg}` && shown.title.endsWith(`WVAD ${sum}, ${avg}`),
    `${where}: the pane says "${shown.pane}", the title "${shown.title}"`);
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

try {
  const [first, second, third] = pairs;
  // Opened with the lengths in the fragment.
  const page = await open(`#sum=${first.sum}&avg=${first.avg}`);
  checkShows(await shownBy(page), first.sum, first.avg, first.plots, 'the fragment on opening');

  // Typed into the inputs: drawn, and kept in the fragment.
  await typeLengths(page, second.sum, second.avg);
  let shown = await shownBy(page);
  checkShows(shown, second.sum, second.avg, second.plots, 'the inputs');
  check(shown.fragment === `#sum=${second.sum}&avg=${second.avg}`, `the inputs left the fragment "${shown.fragment}"`);
  check(shown.message === '', `a message after good lengths: "${shown.message}"`);

  // A new fragment.
  await page.evaluate((hash) => { location.hash = hash; }, `#sum=${third.sum}&avg=${third.avg}`);
  await page.waitForFunction((sum) => window.wvadPage.lengths().sum === sum, { timeout: 10000 }, third.sum);
  await frames(page);
  checkShows(await shownBy(page), third.sum, third.avg, third.plots, 'a new fragment');

  // Input that is no length: a message naming it, the lines as they were.
  // (Both written at once and drawn: typed one by one, leaving the first
  // input draws its length with the other's.)
  for (const [sum, avg, named] of [['0', third.avg, '“0”'], [third.sum, '2.5', '“2.5”'], ['10001', third.avg, '“10001”'],
    [third.sum, 'abc', '“abc”'], ['', third.avg, 'nothing'], ['-3', '1e3', '“-3”']]) {
    await page.evaluate((sum, avg) => {
      document.getElementById('sum-length').value = sum;
      document.getElementById('avg-length').value = avg;
    }, String(sum), String(avg));
    await page.click('#lengths button[type="submit"]');
    await frames(page);
    shown = await shownBy(page);
    checkShows(shown, third.sum, third.avg, third.plots, `after "${sum}", "${avg}"`);
    check(/whole number from 1 to 10,000/.test(shown.message) && shown.message.includes(named),
      `"${sum}", "${avg}": the message is "${shown.message}"`);
    check(shown.invalid.includes('true'), `"${sum}", "${avg}": no input marked invalid`);
  }

  // The run's own lengths: the lines it shipped.
  const ownLengths = await page.evaluate(() => ({ sum: window.wvadPage.data.sumLength, avg: window.wvadPage.data.averageLength }));
  await typeLengths(page, ownLengths.sum, ownLengths.avg);
  shown = await shownBy(page);
  checkShows(shown, ownLengths.sum, ownLengths.avg, own, 'the run\'s own lengths');
  check(shown.message === '' && !shown.invalid.includes('true'), `the message stays: "${shown.message}"`);
  await page.close();

  // A fragment that asks for no length: the run's lines, and a message.
  const bad = await open('#sum=1.5&avg=6');
  shown = await shownBy(bad);
  checkShows(shown, ownLengths.sum, ownLengths.avg, own, 'a bad fragment');
  check(/address/.test(shown.message) && shown.message.includes('“1.5”'), `a bad fragment's message is "${shown.message}"`);
  await bad.close();
  console.log(`${args.page}: lengths ${pairs.map((p) => `${p.sum}, ${p.avg}`).join('; ')} equal to the CSV`);
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.error(`lengths-test: ${args.page}: ${f}`);
  process.exit(1);
}
