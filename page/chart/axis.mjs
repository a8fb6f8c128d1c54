// The price axis's width, reserved before the first paint for the widest
// label any interval or place will show: the library widens the axis when a
// label does not fit, which makes every pane's canvas new, and drawing the
// first coarser interval (volumes of merged bars) paid for it. The library's
// own measure: the wider of its crosshair labels at the pane's top and
// bottom, and 21 px of tick, padding and border at 12 px, made even. Lengths
// changed in the page may widen it.

import { compactVolume } from './numbers.mjs';

const AXIS_EXTRA = 21;
// Text as the library measures it on the axis: at 12 px, digits 2-9 read as 0s.
export function axisMeasure(family) {
  const context = document.createElement('canvas').getContext('2d');
  context.font = `12px ${family}`;
  return (text) => context.measureText(text.replace(/[2-9]/g, '0')).width;
}
export const axisPriceTextOf = (priceDecimals) => (v) => (v < 0 ? '\u2212' : '') + Math.abs(v).toFixed(priceDecimals);

// The widest label of `bars`' prices and volumes and of plots up to
// `largest` (drawn with `plotText`), as `measure` finds it.
export function reservedAxisWidth({ bars, largest, plotText, axisPriceText, measure }) {
  let high = -Infinity, low = Infinity, total = 0;
  for (let i = 0; i < bars.count; ++i) {
    const h = bars.high[i], l = bars.low[i], v = bars.volume[i];
    if (h > high && h !== Infinity) high = h;
    if (l < low && l !== -Infinity) low = l;
    if (v > 0 && v !== Infinity) total += v;
  }
  // A pane's top is its data's highest plus 2/7 of their range, its bottom
  // the lowest less 1/7 (margins of 20% above, 10% below): WVAD up to 1.6
  // times its largest either side of zero, volumes below zero too.
  const texts = [plotText(largest * 1.6), plotText(-largest * 1.6)];
  if (high >= low) texts.push(axisPriceText(high + (high - low) / 2), axisPriceText(low - (high - low) / 2));
  // Volumes in compact form, all digits 8, up to the whole history's (a
  // merged bar holds at most that).
  for (let v = 8.8888; v < total * 1.5 && v < 1e300; v *= 10) texts.push(compactVolume(v), compactVolume(-v / 7));
  let widest = 0;
  for (const text of texts) widest = Math.max(widest, measure(text));
  const width = Math.ceil(AXIS_EXTRA + widest);
  return width + (width % 2);
}

// Every label on the price axis padded at its end to the axis's width
// (`axis.width`): the library draws the whole chart again, in two more
// frames, whenever a pane's widest label grows (merged volumes, another
// slice's prices), which made wheel steps and the first step into an
// interval slow. Figure, thin and hair spaces, the widest first, to within a
// pixel or two; a label wider than the axis stays as it is, and the axis
// widens for it (`axis.widen`).
const PADS = ['\u2007', '\u2009', '\u200a'];
export function paddedAxis(measure, width) {
  const paddedLabels = new Map();
  const axis = {
    width,
    padded: (format) => (v) => {
      const text = format(v);
      let label = paddedLabels.get(text);
      if (label !== undefined) return label;
      label = text;
      const labelWidth = axis.width - AXIS_EXTRA;
      let width = measure(label);
      for (const pad of PADS)
        for (let wider = measure(label + pad); wider > width && wider <= labelWidth; wider = measure(label + pad)) {
          label += pad;
          width = wider;
        }
      if (paddedLabels.size >= 4096) paddedLabels.clear();
      paddedLabels.set(text, label);
      return label;
    },
    // The axis as wide as it has been: narrower labels of another interval
    // or place would otherwise make every pane's canvas new again. True if
    // it widened.
    widen(to) {
      if (to <= axis.width) return false;
      axis.width = to;
      paddedLabels.clear();
      return true;
    },
  };
  return axis;
}
