// The chart page: its data read, the chart drawn at once, the rest of the
// page in place around it. Joined into one script with the modules it
// imports when the program is built (page/embed_page.cmake).

import { RIGHT_OFFSET, chartOf } from './chart.mjs';
import { intervalsOf, whenIdle } from './coarser.mjs';
import { controlsOf } from './controls.mjs';
import { decodeBars, shippedValues } from './decode.mjs';
import { followInput } from './input.mjs';
import { legendOf } from './legend.mjs';
import { lengthsOf } from './lengths.mjs';
import { largestOf, plotFormatFor } from './numbers.mjs';
import { darkQuery, paletteFor } from './palette.mjs';
import { lengthPlots, plotRoles, roleOf } from './roles.mjs';
import { clockOf, fileOffsetsOf } from './time.mjs';
import { viewOf } from './view.mjs';

const data = JSON.parse(document.getElementById('wvad-bars').textContent);
const bars = decodeBars(data);
const count = bars.count;
// Plots the page cannot tell apart: said where the chart would be, not drawn wrong.
const roles = (() => {
  try {
    return plotRoles(data.plots);
  } catch (error) {
    document.getElementById('loading').textContent = `This page cannot be drawn: ${error.message}.`;
    throw error;
  }
})();

// WVAD and WVAD Avg marked "byKernel" are computed here from the bars by the
// kernel, which the program checked gives the very doubles it wrote.
const kernel = { barsAtOpen: null, problem: '' };
let computed = null;
if (data.plots.some((plot) => plot.byKernel)) {
  try {
    kernel.barsAtOpen = WvadKernel.loadSync(document.getElementById('wvad-kernel').textContent).bars(bars);
    computed = kernel.barsAtOpen.evaluate(data.sumLength, data.averageLength);
  } catch (error) {
    kernel.problem = `WVAD and WVAD Avg cannot be drawn: this browser could not run the page's kernel (${error.message}).`;
  }
}
function plotValues(plot) {
  if (!plot.byKernel) return shippedValues(plot, count);
  const role = roleOf(plot);
  if (role !== 'wvad' && role !== 'average') throw new Error(`the page's kernel does not compute the plot "${plot.name}"`);
  if (!computed) return new Float64Array(count).fill(NaN);
  return role === 'wvad' ? computed.wvad : computed.avg;
}
const plots = data.plots.map((plot) => ({ name: plot.name, values: plotValues(plot) }));

// The warm-up of the lengths shown: WVAD's and its average's.
const warm = { wvad: data.warmUp, average: data.averageWarmUp };
const changing = lengthPlots(roles);
const largestAfterWarmUp = (indices) => indices.reduce((largest, k) => largestOf(plots[k].values, warm.wvad, largest), 0);
// The lengths' lines' largest, kept for a return to the run's own lengths;
// the other plots' (the zero line's), which the lengths do not change.
const shippedLargest = largestAfterWarmUp(changing);
const othersLargest = largestAfterWarmUp(plots.map((_, k) => k).filter((k) => !changing.includes(k)));
const largest = Math.max(shippedLargest, othersLargest);

const page = {
  Charts: window.LightweightCharts, data, bars, count, plots, roles, warm,
  priceDecimals: data.priceDecimals, volumeDecimals: data.volumeDecimals,
  largest, shippedLargest, othersLargest, format: plotFormatFor(largest),
  container: document.getElementById('chart'),
};
const fileOffsets = fileOffsetsOf(data.offsets, count);
page.clock = clockOf(bars, fileOffsets);
page.intervals = intervalsOf({ bars, plots, name: data.interval, intervalSeconds: data.intervalSeconds, fileOffsets,
  changing });
const dark = darkQuery();
page.colours = paletteFor(dark);
page.chart = chartOf(page);
const lengthsText = `${data.sumLength}, ${data.averageLength}`;
page.legend = legendOf(page, lengthsText);
page.controls = controlsOf(page, lengthsText);
page.view = viewOf(page);
const lengths = lengthsOf(page, kernel);
const input = followInput(page);

// Drawn at once: the loading state showed while the page was read.
function draw() {
  const { intervals, legend, controls, view, clock } = page;
  const { chart, scale, drawn, lines, candles, volume } = page.chart;
  const { levels } = intervals;
  // Its place is known now: the controls and the legend are in.
  controls.fitChart(false);
  page.chart.applyColours();
  // A long history opens on its latest bars, as a trader's chart does.
  if (count > 5000) {
    // Straight to them: the library is given the slice they need and no other.
    controls.nameZone();
    view.setView(count - 1000, count - 1 + RIGHT_OFFSET, true);
  } else {
    const coarsest = intervals.allLevels()[levels.length - 1];
    page.chart.setSlice(coarsest, 0, coarsest.count);
    controls.setZone(clock.zone);
    scale.fitContent();
  }
  input.wholeInView(count <= 5000);
  page.chart.shadeWarmUp();
  const panes = chart.panes();
  [3, 1, 2].forEach((factor, i) => panes[i] && panes[i].setStretchFactor(factor));
  legend.colour();
  legend.show(drawn.last - 1, true);
  dark.addEventListener('change', () => {
    page.colours = paletteFor(dark);
    page.chart.applyColours();
    legend.colour();
    controls.setZone(clock.zone);
  });
  new ResizeObserver(() => {
    // Narrower or wider: the view drawn from the interval that suits it now.
    if (controls.fitChart(true)) {
      view.followView();
      if (!intervals.enoughLevels()) whenIdle(intervals.buildInTurn);
    }
    controls.placePaneLabels();
  }).observe(page.container);
  chart.subscribeCrosshairMove(controls.placePaneLabels);
  requestAnimationFrame(controls.placePaneLabels);
  if (!intervals.enoughLevels()) requestAnimationFrame(() => whenIdle(intervals.buildInTurn));
  document.getElementById('loading').hidden = true;
  lengths.start();
  window.wvadPage = {
    data, bars, plots, chart, candles, volume, lines, exact: () => legend.exact, setExact: controls.setExact,
    // Every interval, built now if it was not yet.
    get levels() { return intervals.allLevels(); },
    zone: () => clock.zone, zones: clock.zones, setZone: controls.setZone, zoneName: clock.zoneName,
    priceDecimals: page.priceDecimals, plotDecimals: page.format.decimals,
    // The bar the legend shows, as the file's bar it starts with; what the library holds.
    shown: () => intervals.startOf(legend.shownLevel, legend.shown),
    drawn: () => ({ ...drawn, level: levels.indexOf(drawn.level) }),
    // The view in bars of the file, and a way to set it.
    view: view.viewNow, setView: (from, to) => view.setView(from, to, false),
    // The lengths shown and their warm-up; setLengths redraws both lines
    // (a promise: the kernel loads after the first paint).
    lengths: lengths.shown, warmUp: () => ({ ...warm }),
    setLengths: lengths.set, kernel: lengths.ready,
  };
}
draw();
