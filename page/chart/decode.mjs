// The bars and plots, decoded from the page's compact form. Every value is
// the double the program read or computed, bit for bit.

export function bytesOfBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
// Little-endian float64, the order of every machine that runs a browser.
export const float64Of = (text) => new Float64Array(bytesOfBase64(text).buffer);

// LEB128 varints, zigzag for the signed: exact up to 2^53 in a double.
// Read straight into typed arrays, each value where it goes: no list of
// millions of numbers between the bytes and the columns.
export const varintCount = (bytes) => {
  let n = 0;
  for (let i = 0; i < bytes.length; ++i) n += (bytes[i] >> 7) ^ 1;
  return n;
};
export function varints(bytes) {
  const values = new Float64Array(varintCount(bytes));
  let value = 0, weight = 1, at = 0;
  for (let i = 0; i < bytes.length; ++i) {
    const byte = bytes[i];
    value += (byte & 0x7f) * weight;
    if (byte & 0x80) { weight *= 128; continue; }
    values[at++] = value;
    value = 0;
    weight = 1;
  }
  return values;
}

// The bars of the page's data: times, prices and volumes as columns.
export function decodeBars(data) {
  const prices = data.prices, scale = prices.scale;
  const bytes = bytesOfBase64(prices.steps), count = varintCount(bytes) / 4;
  const time = new Float64Array(count);
  let t = data.times.first, at = 0;
  if (count > 0) time[at++] = t;
  for (let s = 0; s < data.times.steps.length; s += 2)
    for (let run = data.times.steps[s + 1], step = data.times.steps[s]; run > 0; --run) time[at++] = t += step;
  const columns = [new Float64Array(count), new Float64Array(count), new Float64Array(count), new Float64Array(count)];
  const [open, high, low, close] = columns;
  // The next zigzag varint of the steps.
  let next = 0;
  const step = () => {
    let value = 0, weight = 1, byte;
    do {
      byte = bytes[next++];
      value += (byte & 0x7f) * weight;
      weight *= 128;
    } while (byte & 0x80);
    return value % 2 ? -(value + 1) / 2 : value / 2;
  };
  // Whole steps: the open from the close before, the others from the open.
  let lastClose = 0;
  for (let i = 0; i < count; ++i) {
    const o = lastClose + step();
    open[i] = o / scale;
    high[i] = (o + step()) / scale;
    low[i] = (o + step()) / scale;
    lastClose = o + step();
    close[i] = lastClose / scale;
  }
  for (const [column, index, value] of prices.exact) columns[column][index] = value === null ? NaN : value;
  const volume = data.wholeVolumes !== undefined ? varints(bytesOfBase64(data.wholeVolumes))
    : Float64Array.from(data.volume, (v) => v === null ? NaN : v);
  return { time, open, high, low, close, volume, daily: data.daily, count };
}

// A plot the program shipped: its values, or its one value throughout.
export const shippedValues = (plot, count) => plot.float64 !== undefined ? float64Of(plot.float64)
  : new Float64Array(count).fill(float64Of(plot.float64Throughout)[0]);
