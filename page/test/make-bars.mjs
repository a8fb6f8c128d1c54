// Writes COUNT one-minute bars of a seeded random walk as CSV, for the page's
// test at a million bars: the same count always gives the same file.
//   node page/test/make-bars.mjs COUNT FILE.csv
import { createWriteStream, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';

const [count, path] = [Number(process.argv[2]), process.argv[3]];
if (!(count > 0) || !path) throw new Error('usage: make-bars.mjs COUNT FILE.csv');
let state = 2463534242;  // xorshift32
const random = () => {
  state ^= state << 13;
  state ^= state >>> 17;
  state ^= state << 5;
  return (state >>> 0) / 4294967296;
};
const cents = (v) => (Math.round(v * 100) / 100).toFixed(2);

mkdirSync(dirname(path), { recursive: true });
const out = createWriteStream(path);
out.write('Time,Open,High,Low,Close,Volume\n');
let price = 100, time = 1577836800, chunk = '';
for (let i = 0; i < count; ++i) {
  const open = price;
  const close = Math.max(1, open * (1 + (random() - 0.5) * 0.004));
  const high = Math.max(open, close) * (1 + random() * 0.001);
  const low = Math.min(open, close) * (1 - random() * 0.001);
  chunk += `${time},${cents(open)},${cents(high)},${cents(low)},${cents(close)},${Math.floor(100 + random() * 99900)}\n`;
  if (chunk.length > 1 << 20) {
    out.write(chunk);
    chunk = '';
  }
  price = Number(cents(close));
  time += 60;
}
out.end(chunk);
