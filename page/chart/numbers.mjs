// Numbers as traders read them.

export const grouped = (decimals) => new Intl.NumberFormat('en-US',
  { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
export const compactVolume = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 2 }).format;
export const signed = (text, v) => (v > 0 ? '+' : '') + text;
export const dash = '\u2014';
export const exactText = (v) => Number.isNaN(v) ? dash : String(v);

// The largest |value| from `from` on, at least `largest`.
export function largestOf(values, from, largest) {
  for (let i = from; i < values.length; ++i) {
    const v = Math.abs(values[i]);
    if (v > largest && v !== Infinity) largest = v; // a NaN is never larger
  }
  return largest;
}
// WVAD and its average: five significant digits at the largest value drawn
// after the warm-up, the same on the axis and in the legend.
export const decimalsFor = (largest) => largest > 0 ? Math.min(10, Math.max(0, 4 - Math.floor(Math.log10(largest)))) : 2;

// The plots' format, which other lengths may change.
export function plotFormatFor(largest) {
  const decimals = decimalsFor(largest);
  return { decimals, text: grouped(decimals).format };
}
