// Measures the kernel's WebAssembly build under node through page/kernel.js:
// one evaluation of a long history for several pairs of lengths, with the
// bars copied into the module each time (kernel.evaluate), copied once
// (bars.evaluate, what a page does when only the lengths change), and
// copied once with the values left in the module's memory
// (bars.evaluateInPlace). Each the median of seven. A yardstick, not a test.
//
//   node page/test/measure-kernel.mjs WVAD_KERNEL.wasm [--bars N]
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {performance} from 'node:perf_hooks';
import {parseArgs} from 'node:util';

const WvadKernel = createRequire(import.meta.url)('../kernel.js');
const {values: args, positionals} = parseArgs({
  allowPositionals: true,
  options: {bars: {type: 'string', default: '1000000'}},
});
if (positionals.length !== 1) throw new Error('usage: measure-kernel.mjs WVAD_KERNEL.wasm [--bars N]');
const count = Number(args.bars);

// Minute-like bars from a seeded walk: the same bars on every run.
function walk(n) {
  let state = 20100104;
  const random = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 4294967296);
  const columns = {open: new Float64Array(n), high: new Float64Array(n), low: new Float64Array(n),
                   close: new Float64Array(n), volume: new Float64Array(n)};
  let price = 100;
  for (let i = 0; i < n; ++i) {
    const open = price;
    price = Math.max(1, price + (random() - 0.5) * 0.2);
    columns.open[i] = Math.round(open * 100) / 100;
    columns.close[i] = Math.round(price * 100) / 100;
    columns.high[i] = Math.max(columns.open[i], columns.close[i]) + Math.round(random() * 10) / 100;
    columns.low[i] = Math.min(columns.open[i], columns.close[i]) - Math.round(random() * 10) / 100;
    columns.volume[i] = Math.round(random() * 5000);
  }
  return columns;
}

function median(run) {
  const times = [];
  for (let i = 0; i < 7; ++i) {
    const started = performance.now();
    run();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  return times[3];
}

const kernel = await WvadKernel.load(readFileSync(positionals[0]));
const columns = walk(count);
console.log(`${count} bars, node ${process.version}; median of 7, ms`);
console.log('  sum   avg   bars copied in, values out   values out   values in place');
for (const [sum, avg] of [[24, 6], [100, 100], [1000, 1], [1, 1000], [1000, 1000], [10000, 10000]]) {
  const copied = median(() => kernel.evaluate(columns, sum, avg));
  const bars = kernel.bars(columns);
  const once = median(() => bars.evaluate(sum, avg));
  const inPlace = median(() => bars.evaluateInPlace(sum, avg));
  console.log(`${String(sum).padStart(5)} ${String(avg).padStart(5)}   ${copied.toFixed(1).padStart(26)}` +
              `   ${once.toFixed(1).padStart(10)}   ${inPlace.toFixed(1).padStart(15)}`);
}
