// The kernel's WebAssembly build under node, through page/kernel.js: on
// every case of tests/arrays/kernel_cases.h (the project's bar files, the
// edge table, the fixed corpus) it must give the module's values, which
// write_kernel_cases wrote beside the bars: each value that is not NaN to the
// bit, a NaN for a NaN whatever its sign or payload, and the same look-back;
// as one call and tick by tick. On the sample it must give what
// `wvad --sum N --avg M` writes.
//
// Usage: node kernel-test.mjs --wasm wvad_kernel.wasm --cases kernel-cases.bin --wvad PROGRAM --work DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {join} from 'node:path';
import {test} from 'node:test';
import {parseArgs} from 'node:util';

const WvadKernel = createRequire(import.meta.url)('../kernel.js');

const {values: options} = parseArgs({
  options: {wasm: {type: 'string'}, cases: {type: 'string'}, wvad: {type: 'string'}, work: {type: 'string'}},
});
for (const name of ['wasm', 'cases', 'wvad', 'work']) {
  if (!options[name]) throw new Error(`kernel-test.mjs: --${name} is missing`);
}
const wasmBytes = readFileSync(options.wasm);
const kernel = WvadKernel.loadSync(wasmBytes);
const SAMPLE = 'data/sample-daily.csv';

// --- the cases file (its layout: tests/arrays/write_kernel_cases.cpp) ---

class Reader {
  constructor(bytes) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    this.bytes = bytes;
    this.at = 0;
  }
  u8() { return this.view.getUint8(this.at++); }
  u32() { const v = this.view.getUint32(this.at, true); this.at += 4; return v; }
  i32() { const v = this.view.getInt32(this.at, true); this.at += 4; return v; }
  f64() { const v = this.view.getFloat64(this.at, true); this.at += 8; return v; }
  text() { const n = this.u32(); const t = this.bytes.toString('utf8', this.at, this.at + n); this.at += n; return t; }
  column(n) { const c = new Float64Array(n); for (let i = 0; i < n; ++i) c[i] = this.f64(); return c; }
}

function readCases(path) {
  const reader = new Reader(readFileSync(path));
  const magic = reader.bytes.toString('latin1', 0, 16);
  assert.equal(magic, 'WVAD kernel v1\n\0', `${path} is not a file of kernel cases`);
  reader.at = 16;
  const histories = [];
  for (let count = reader.u32(); count > 0; --count) {
    const name = reader.text();
    const sum = reader.i32();
    const avg = reader.i32();
    const lookback = reader.i32();
    const bars = reader.u32();
    const columns = {};
    for (const field of ['open', 'high', 'low', 'close', 'volume']) columns[field] = reader.column(bars);
    histories.push({name, sum, avg, lookback, columns, wvad: reader.column(bars), avg_: reader.column(bars)});
  }
  const feeds = [];
  for (let count = reader.u32(); count > 0; --count) {
    const name = reader.text();
    const sum = reader.i32();
    const avg = reader.i32();
    const steps = [];
    for (let n = reader.u32(); n > 0; --n) {
      const newBar = reader.u8() === 1;
      const bar = {open: reader.f64(), high: reader.f64(), low: reader.f64(), close: reader.f64(), volume: reader.f64()};
      steps.push({newBar, bar, wvad: reader.f64(), avg: reader.f64(), previousWvad: reader.f64(),
                  previousAvg: reader.f64(), lookback: reader.i32()});
    }
    const bars = reader.u32();
    feeds.push({name, sum, avg, steps, wvad: reader.column(bars), avg_: reader.column(bars)});
  }
  assert.equal(reader.at, reader.bytes.length, `${path} has bytes past its last case`);
  return {histories, feeds};
}

// --- comparing ---

const bits = new DataView(new ArrayBuffer(8));
function shown(x) {
  bits.setFloat64(0, x);
  return `${x} (0x${bits.getBigUint64(0).toString(16).padStart(16, '0')})`;
}

// Equal to the bit where `expected` is not NaN, NaN where it is.
function sameValue(actual, expected) {
  if (Number.isNaN(expected)) return Number.isNaN(actual);
  bits.setFloat64(0, actual);
  const a = bits.getBigUint64(0);
  bits.setFloat64(0, expected);
  return a === bits.getBigUint64(0);
}

function expectSameColumn(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} values against ${expected.length}`);
  for (let i = 0; i < expected.length; ++i) {
    if (!sameValue(actual[i], expected[i])) {
      assert.fail(`${what}, bar ${i}: ${shown(actual[i])} against ${shown(expected[i])}`);
    }
  }
}

const cases = readCases(options.cases);

test('the cases cover the bar files, the edge table and the corpus', () => {
  const names = cases.histories.map((c) => c.name);
  for (const wanted of ['tests/program/data/golden-bars.csv', SAMPLE, 'NaN high on bar 0', 'two 1e308 volumes',
                        'corpus 199']) {
    assert.ok(names.some((name) => name.startsWith(wanted)), `no history case begins "${wanted}"`);
    assert.ok(cases.feeds.some((feed) => feed.name.startsWith(wanted)), `no feed begins "${wanted}"`);
  }
});

test('every history as one call equals the module', () => {
  for (const history of cases.histories) {
    const what = `${history.name} [${history.sum}, ${history.avg}]`;
    const result = kernel.evaluate(history.columns, history.sum, history.avg);
    assert.equal(result.lookback, history.lookback, `${what}: MaxLookback`);
    expectSameColumn(result.wvad, history.wvad, `${what}: WVAD`);
    expectSameColumn(result.avg, history.avg_, `${what}: WVAD Avg`);
  }
});

test('every feed, step by step, equals the module', () => {
  for (const feed of cases.feeds) {
    const what = `${feed.name} [${feed.sum}, ${feed.avg}]`;
    const stream = kernel.stream(feed.sum, feed.avg);
    const wvad = [];
    const avg = [];
    feed.steps.forEach((step, i) => {
      const now = step.newBar ? stream.append(step.bar) : stream.rewrite(step.bar);
      if (step.newBar) {
        wvad.push(0);
        avg.push(0);
      }
      const forming = wvad.length - 1;
      wvad[forming] = now.wvad;
      avg[forming] = now.avg;
      const check = (actual, expected, name) => {
        if (!sameValue(actual, expected)) assert.fail(`${what}, step ${i}, ${name}: ${shown(actual)} against ${shown(expected)}`);
      };
      check(now.wvad, step.wvad, `WVAD of bar ${forming}`);
      check(now.avg, step.avg, `WVAD Avg of bar ${forming}`);
      // The module has evaluated the bar before again; the stream kept it.
      if (forming > 0) {
        check(wvad[forming - 1], step.previousWvad, `WVAD of bar ${forming - 1}`);
        check(avg[forming - 1], step.previousAvg, `WVAD Avg of bar ${forming - 1}`);
      }
      assert.equal(stream.lookback, step.lookback, `${what}, step ${i}: MaxLookback`);
    });
    assert.equal(stream.barCount, feed.wvad.length, `${what}: bars`);
    expectSameColumn(Float64Array.from(wvad), feed.wvad, `${what}: WVAD after the feed`);
    expectSameColumn(Float64Array.from(avg), feed.avg_, `${what}: WVAD Avg after the feed`);
  }
});

// --- the program's CSV ---

function csvNumber(text, where) {
  if (text === 'nan') return NaN;
  if (text === 'inf') return Infinity;
  if (text === '-inf') return -Infinity;
  const value = Number(text);
  if (text === '' || Number.isNaN(value)) assert.fail(`${where}: "${text}" is not a number`);
  return value;
}

// WVAD and WVAD Avg as `wvad --sum N --avg M` writes them.
function programColumns(sum, avg) {
  mkdirSync(options.work, {recursive: true});
  const out = join(options.work, `sample-${sum}-${avg}.csv`);
  execFileSync(options.wvad, ['--sum', String(sum), '--avg', String(avg), '--out', out, SAMPLE],
               {cwd: new URL('../..', import.meta.url), stdio: ['ignore', 'ignore', 'inherit']});
  const lines = readFileSync(out, 'utf8').trimEnd().split('\n');
  assert.deepEqual(lines[0].split(',').slice(1, 3), ['WVAD', 'WVAD Avg'], `${out}: header`);
  const wvad = [];
  const average = [];
  lines.slice(1).forEach((line, i) => {
    const fields = line.split(',');
    wvad.push(csvNumber(fields[1], `${out}:${i + 2}`));
    average.push(csvNumber(fields[2], `${out}:${i + 2}`));
  });
  return {wvad: Float64Array.from(wvad), avg: Float64Array.from(average)};
}

test('on the sample, the CSV of wvad --sum N --avg M', () => {
  const sample = cases.histories.find((c) => c.name.startsWith(SAMPLE));
  for (const [sum, avg] of [[1, 1], [13, 5], [1200, 10000]]) {
    const written = programColumns(sum, avg);
    const result = kernel.evaluate(sample.columns, sum, avg);
    expectSameColumn(result.wvad, written.wvad, `--sum ${sum} --avg ${avg}: WVAD`);
    expectSameColumn(result.avg, written.avg, `--sum ${sum} --avg ${avg}: WVAD Avg`);
  }
});

// --- the loader's own manners ---

test('lengths outside 1 to 10,000 and not whole are refused by name', () => {
  const bars = {open: [1], high: [2], low: [0.5], close: [1.5], volume: [100]};
  for (const bad of [0, -1, 10001, 2.5, NaN, Infinity, '24', undefined]) {
    assert.throws(() => kernel.evaluate(bars, bad, 6), {name: 'RangeError', message: /the sum length must be a whole number from 1 to 10000/});
    assert.throws(() => kernel.evaluate(bars, 24, bad), {name: 'RangeError', message: /the average length/});
    assert.throws(() => kernel.stream(bad, 6), RangeError);
  }
  assert.throws(() => kernel.evaluate(bars, 24, 10001), /not 10001$/);
  assert.throws(() => kernel.evaluate(bars, '24', 6), /not "24"$/);
  assert.equal(kernel.evaluate(bars, 10000, 1).lookback, 9999);
});

test('columns of unequal length or missing are refused by name', () => {
  assert.throws(() => kernel.evaluate({open: [1, 2], high: [2, 3], low: [1], close: [1, 2], volume: [1, 1]}, 2, 2),
                {name: 'RangeError', message: /the column "low" has 1 values where "open" has 2/});
  assert.throws(() => kernel.evaluate({open: [1], high: [2], low: [1], close: [1]}, 2, 2), /no column "volume"/);
  assert.throws(() => kernel.evaluate(null, 2, 2), TypeError);
});

test('plain arrays, a missing value as NaN, equal Float64Arrays', () => {
  const history = cases.histories.find((c) => c.name.startsWith('NaN volume on bar 12'));
  const plain = {};
  for (const [field, column] of Object.entries(history.columns)) {
    plain[field] = Array.from(column, (v) => (Number.isNaN(v) ? null : v));
  }
  const result = kernel.evaluate(plain, history.sum, history.avg);
  expectSameColumn(result.wvad, history.wvad, 'WVAD from plain arrays');
  expectSameColumn(result.avg, history.avg_, 'WVAD Avg from plain arrays');
});

test('bars copied once evaluate many lengths; older copies and streams are refused', async () => {
  const sample = cases.histories.find((c) => c.name.startsWith(SAMPLE));
  const fromBase64 = await WvadKernel.load(wasmBytes.toString('base64'));
  const bars = fromBase64.bars(sample.columns);
  for (const [sum, avg] of [[24, 6], [3, 2], [24, 6]]) {
    const expected = kernel.evaluate(sample.columns, sum, avg);
    const result = bars.evaluate(sum, avg);
    expectSameColumn(result.wvad, expected.wvad, `copied once, [${sum}, ${avg}]`);
    expectSameColumn(result.avg, expected.avg, `copied once, [${sum}, ${avg}]`);
    assert.equal(result.lookback, expected.lookback);
    const inPlace = bars.evaluateInPlace(sum, avg);
    expectSameColumn(inPlace.wvad, expected.wvad, `in place, [${sum}, ${avg}]`);
    expectSameColumn(inPlace.avg, expected.avg, `in place, [${sum}, ${avg}]`);
  }
  fromBase64.bars({open: [1], high: [2], low: [0], close: [1], volume: [1]});
  assert.throws(() => bars.evaluate(24, 6), /replaced by others/);
  assert.throws(() => bars.evaluateInPlace(24, 6), /replaced by others/);

  const first = fromBase64.stream(3, 2);
  assert.throws(() => first.rewrite({open: 1, high: 2, low: 0, close: 1, volume: 1}), /append one first/);
  fromBase64.stream(3, 2);
  assert.throws(() => first.append({open: 1, high: 2, low: 0, close: 1, volume: 1}), /ended by a newer one/);
  await assert.rejects(WvadKernel.load('not base64!'), /not base64/);
});

// The largest finite |value| of both columns from bar `from` on, 0 where none.
function largestFinite(columns, from) {
  let largest = 0;
  for (const column of columns)
    for (let i = Math.max(0, from); i < column.length; ++i) {
      const v = Math.abs(column[i]);
      if (Number.isFinite(v) && v > largest) largest = v;
    }
  return largest;
}

test('the largest value of the lines, found in the module, leaves out NaNs, infinities and the bars before', () => {
  let infinite = false;
  for (const history of cases.histories) {
    const bars = kernel.bars(history.columns);
    assert.throws(() => bars.largestValue(0), /nothing evaluated yet/);
    bars.evaluateInPlace(history.sum, history.avg);
    const columns = [history.wvad, history.avg_];
    infinite ||= columns.some((c) => c.some((v) => Math.abs(v) === Infinity));
    const n = history.columns.open.length;
    // The bars from the look-back, and from points that leave each remainder of four.
    for (const from of new Set([0, 1, 2, 3, history.lookback, n - 1, n, n + 5].filter((f) => f >= 0))) {
      assert.equal(bars.largestValue(from), largestFinite(columns, from), `${history.name}, from bar ${from}`);
    }
  }
  assert.ok(infinite, 'no case has an infinite value to leave out');
  const bars = kernel.bars({open: [1], high: [2], low: [0], close: [1], volume: [1]});
  bars.evaluate(1, 1);
  for (const from of [-1, 0.5, '0', NaN]) assert.throws(() => bars.largestValue(from), /whole number from 0/);
  kernel.bars({open: [1], high: [2], low: [0], close: [1], volume: [1]});
  assert.throws(() => bars.largestValue(0), /replaced by others/);
});
