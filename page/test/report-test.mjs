// Opens a market report written by `wvad --html --out-dir DIR` in headless
// Chromium from its file URL and checks it as a reader would use it: one row
// per file with the plots' last values of each file's CSV, every column
// sorted both ways by its heading, the filters, each row's link opening its
// file's page and that page's link leading back, no request beyond the
// report's own folder, no console error, and no serious or critical finding
// of axe-core, light and dark, on the report and on a page.
//
//   node page/test/report-test.mjs --report DIR/index.html --files N [--chromium PATH]
//
// Exits 1 with a message per failed check.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

const { values: args } = parseArgs({
  options: {
    report: { type: 'string' },
    files: { type: 'string' },
    chromium: { type: 'string', default: process.env.CHROMIUM || '/usr/bin/chromium' },
  },
});
for (const name of ['report', 'files'])
  if (!args[name]) throw new Error(`--${name} is required`);
const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
  return condition;
}

const reportUrl = pathToFileURL(args.report).href;
const folderUrl = reportUrl.slice(0, reportUrl.lastIndexOf('/') + 1);

// The last row of a plots CSV, by column name.
function lastPlots(path) {
  const lines = readFileSync(path, 'utf8').split(/\r?\n/).filter((l) => l !== '');
  const header = lines[0].split(','), last = lines[lines.length - 1].split(',');
  return Object.fromEntries(header.map((h, i) => [h, last[i]]));
}

const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  defaultViewport: { width: 1280, height: 800 },
});
try {
  const page = await browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') failures.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => failures.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => failures.push(`request failed: ${r.url()}`));
  const requested = [];
  page.on('request', (r) => {
    const url = r.url();
    requested.push(url);
    if (!url.startsWith(folderUrl) && !url.startsWith('data:'))
      failures.push(`the report or a page asked for ${url}, outside the report's folder`);
  });
  await page.goto(reportUrl, { waitUntil: 'load' });
  await page.waitForFunction(() => window.wvadReport !== undefined);

  const table = () => page.evaluate(() => ({
    heads: Array.from(document.querySelectorAll('#report thead th'), (th) => ({
      text: th.textContent, sortable: th.querySelector('button') !== null, sort: th.getAttribute('aria-sort'),
      type: th.dataset.type || 'number',
    })),
    // Every row shown, in order, whether in the document (near the view) or not.
    rows: window.wvadReport.state.shown.map(({ tr }) => ({
      values: Array.from(tr.cells, (td) => td.dataset.v ?? null),
      texts: Array.from(tr.cells, (td) => td.textContent),
      link: tr.querySelector('a')?.getAttribute('href'),
    })),
    count: document.getElementById('count').textContent,
    inDocument: document.querySelectorAll('#report tbody tr:not(.spacer)').length,
  }));
  const first = await table();
  const files = Number(args.files);
  check(first.rows.length === files, `${first.rows.length} rows, not ${files}`);
  check(first.count === `${files} files`, `the count reads "${first.count}"`);

  // Each row: the plots' last values of the file's CSV, to the bit.
  const column = (text) => first.heads.findIndex((h) => h.text === text);
  for (const row of first.rows) {
    const plots = lastPlots(fileURLToPath(new URL(row.link.replace(/\.html$/, '.wvad.csv'), folderUrl)));
    for (const name of ['WVAD', 'WVAD Avg']) {
      const at = column(name);
      check(at >= 0 && Number(row.values[at]) === Number(plots[name]),
        `${row.link}: ${name} ${row.values[at]}, its CSV's last ${plots[name]}`);
    }
  }

  // Sorted by every column, both ways: values in order, the empty last.
  const keyOf = (value, type) => value === null || value === '' ? null : type === 'text' ? value.toLowerCase() : Number(value);
  for (const [index, head] of first.heads.entries()) {
    if (!head.sortable) continue;
    for (const descending of [false, true]) {
      const wanted = descending ? 'descending' : 'ascending';
      // From another column first, so that one press sorts ascending.
      if (!descending) await page.evaluate((c) => window.wvadReport.sortBy(c === 0 ? 1 : 0, false), index);
      await page.click(`#report thead th:nth-child(${index + 1}) button`);
      const now = await table();
      check(now.heads[index].sort === wanted, `${head.text}: aria-sort "${now.heads[index].sort}" after sorting ${wanted}`);
      check(now.heads.filter((h) => h.sort !== null).length === 1, `${head.text}: more than one column marked sorted`);
      const keys = now.rows.map((r) => keyOf(r.values[index], head.type));
      const present = keys.filter((k) => k !== null);
      check(keys.slice(0, present.length).every((k) => k !== null), `${head.text} ${wanted}: an empty value before a value`);
      const inOrder = present.every((k, i) => i === 0 || (descending ? present[i - 1] >= k : present[i - 1] <= k));
      check(inOrder, `${head.text} ${wanted}: ${JSON.stringify(keys)}`);
      check(now.rows.length === files, `${head.text} ${wanted}: ${now.rows.length} rows`);
    }
  }
  const crossColumn = column('Cross');
  check(first.rows.some((r) => r.values[crossColumn] !== ''), 'no file has a crossing: the Cross column is not tested');

  // The filters: by a name's text, then crossings only.
  const someName = first.rows[1].texts[0];
  await page.type('#filter', someName.slice(0, -1).toUpperCase());
  let filtered = await table();
  const shown = filtered.rows;
  check(shown.length >= 1 && shown.every((r) => r.texts[0].toLowerCase().includes(someName.slice(0, -1).toLowerCase())),
    `filter "${someName.slice(0, -1)}" shows ${JSON.stringify(shown.map((r) => r.texts[0]))}`);
  check(filtered.count === `${shown.length} of ${files} files`, `the count reads "${filtered.count}" for ${shown.length} shown`);
  await page.evaluate(() => { const f = document.getElementById('filter'); f.value = ''; f.dispatchEvent(new Event('input')); });
  await page.click('#crossed-only');
  filtered = await table();
  check(filtered.rows.every((r) => r.values[crossColumn] !== ''), 'Crossed only shows a row without a crossing');
  check(filtered.rows.length === first.rows.filter((r) => r.values[crossColumn] !== '').length,
    'Crossed only hides a row with a crossing');
  await page.click('#crossed-only');

  // Accessibility, light and dark.
  async function axeFindings(where) {
    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await page.addScriptTag({ content: readFileSync(axeScript, 'utf8') });
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations
        .filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`));
      for (const finding of found) failures.push(`${where}axe, ${scheme}: ${finding}`);
    }
    await page.emulateMediaFeatures([]);
  }
  await axeFindings('');

  // A long report keeps the rows near the view in the document; scrolled to
  // the end, the last row is there, and the spacers keep the whole height.
  if (files > 40) {
    check(first.inDocument < files, `all ${files} rows are in the document`);
    // Sorted, the rows beyond the view follow once the browser is idle.
    const held = await page.evaluate(async () => {
      window.wvadReport.sortBy(2, true);
      const drawnAtOnce = document.querySelectorAll('#report tbody tr:not(.spacer)').length;
      await new Promise((done) => requestIdleCallback(() => setTimeout(done, 0)));
      const inView = Array.from(document.querySelectorAll('#report tbody tr:not(.spacer)'))
        .filter((tr) => tr.getBoundingClientRect().bottom > 0 && tr.getBoundingClientRect().top < window.innerHeight).length;
      return { drawnAtOnce, inView, now: document.querySelectorAll('#report tbody tr:not(.spacer)').length };
    });
    check(held.drawnAtOnce === held.inView && held.now > held.inView,
      `a sort drew ${held.drawnAtOnce} rows, then held ${held.now}, with ${held.inView} in the view`);
    // Scrolled a little at a time, down and up: the rows in the document are
    // those shown from the first drawn on, in order, each with its index.
    for (const by of [100, 250, 700, 45, -300, -60, 2000, -1500]) {
      await page.evaluate((by) => window.scrollBy(0, by), by);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const wrong = await page.evaluate(() => {
        const { state } = window.wvadReport;
        const inDocument = Array.from(document.querySelectorAll('#report tbody tr:not(.spacer)'));
        const wanted = state.shown.slice(state.first, state.last).map((r) => r.tr);
        const box = (tr) => tr.getBoundingClientRect();
        const covered = inDocument.length > 0 && box(inDocument[0]).top <= Math.max(0, box(document.querySelector('#report tbody')).top) &&
          box(inDocument[inDocument.length - 1]).bottom >= Math.min(window.innerHeight, box(document.querySelector('#report tbody')).bottom);
        return inDocument.length !== wanted.length || inDocument.some((tr, i) => tr !== wanted[i] ||
          tr.getAttribute('aria-rowindex') !== String(state.first + i + 2)) || !covered
          ? `rows ${state.first} to ${state.last} drawn, ${inDocument.length} in the document, the view covered: ${covered}` : '';
      });
      check(wrong === '', `scrolled by ${by}: ${wrong}`);
    }
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const end = await page.evaluate(() => {
      const shown = window.wvadReport.state.shown;
      const last = shown[shown.length - 1].tr;
      const box = last.getBoundingClientRect();
      return { connected: last.isConnected, inView: box.bottom <= window.innerHeight + 1 && box.top >= 0 };
    });
    check(end.connected && end.inView, `scrolled to the end, the last row is ${JSON.stringify(end)}`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  }

  // Each link (of a long report the first three) opens its file's page, drawn;
  // the page's own link, reached by Tab after the chart, leads back to the
  // report (from a subfolder too), and passes axe-core, light and dark.
  for (const [n, row] of first.rows.slice(0, 3).entries()) {
    await page.evaluate(() => window.wvadReport.sortBy(0, false));
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }),
      page.click(`#report tbody a[href="${row.link}"]`)]);
    const opened = page.url();
    check(opened === new URL(row.link, folderUrl).href, `${row.link} opened ${opened}`);
    const drawn = await page.waitForFunction(() => window.wvadPage !== undefined, { timeout: 60000 }).then(() => true, () => false);
    const stem = decodeURIComponent(row.link).replace(/^.*\//, '').replace(/\.html$/, '');
    const title = await page.title();
    check(drawn && title.includes(stem), `${row.link}: page title "${title}", drawn ${drawn}`);
    if (n === 0) await axeFindings(`${row.link}: `);
    // The chart stays the first tab stop; the link back is reached after it.
    await page.keyboard.press('Tab');
    const firstStop = await page.evaluate(() => document.activeElement.id);
    check(firstStop === 'chart', `${row.link}: the first tab stop is "${firstStop}", not the chart`);
    let back = {};
    for (let stop = 0; stop < 30 && !back.isLink; ++stop) {
      await page.keyboard.press('Tab');
      back = await page.evaluate(() => ({ href: document.activeElement.href, isLink: document.activeElement.matches('.report-link a'),
        links: document.querySelectorAll('.report-link a').length }));
    }
    check(back.links === 1 && back.href === reportUrl,
      `${row.link}: no tab stop after the chart is the one link back to ${reportUrl} (${JSON.stringify(back)})`);
    if (back.href !== reportUrl) {
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.goBack()]);
    } else {
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.keyboard.press('Enter')]);
      check(page.url() === reportUrl, `${row.link}: its link back opened ${page.url()}`);
    }
    await page.waitForFunction(() => window.wvadReport !== undefined);
  }
  const pages = new Set(requested.filter((u) => u.startsWith(folderUrl)));
  check(pages.size === Math.min(files, 3) + 1, `asked for ${pages.size} files in the folder: ${[...pages].join(' ')}`);
  console.log(`${args.report}: ${files} files, sorted by ${first.heads.filter((h) => h.sortable).length} columns, ` +
    `${requested.length} requests, all in its folder`);
} finally {
  await browser.close();
}

if (failures.length) {
  for (const f of failures) console.error(`report-test: ${args.report}: ${f}`);
  process.exit(1);
}
