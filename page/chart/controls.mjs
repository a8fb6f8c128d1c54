// The page's controls (the zone, exact values), the zone named on the time
// axis, each pane's name, and the chart's size.

import { PX_PER_BAR, VIEW_MAX, VIEW_MIN } from './coarser.mjs';

export function controlsOf(page, lengths) {
  const { bars, clock, intervals, legend, container, chart: parts } = page;
  const { chart, scale, axis } = parts;
  const element = document.getElementById('controls');
  const zoneLabel = document.createElement('label');
  zoneLabel.textContent = 'Time ';
  const zoneChoice = document.createElement('select');
  zoneChoice.id = 'zone';
  for (const z of clock.zones) zoneChoice.add(new Option(clock.zoneName(z).replace(/^./, (c) => c.toUpperCase()), z));
  zoneLabel.appendChild(zoneChoice);
  const exactButton = document.createElement('button');
  exactButton.type = 'button';
  exactButton.id = 'exact';
  exactButton.textContent = 'Exact values (X)';
  exactButton.setAttribute('aria-pressed', 'false');
  if (clock.zones.length > 1) element.append(zoneLabel);
  element.append(exactButton);
  // The zone shown, stated on the time axis.
  const axisZone = document.createElement('div');
  axisZone.className = 'axis-zone';
  container.appendChild(axisZone);
  // Each pane's name at its top left.
  const paneLabels = ['Price', 'Volume', `WVAD ${lengths}`].map((text) => {
    const label = document.createElement('div');
    label.className = 'pane-label';
    label.textContent = text;
    container.appendChild(label);
    return label;
  });
  // The chart as large as its place, in whole pixels as the library sizes it.
  // Not the library's autoSize: its first notice of the size, whatever that
  // is, draws the whole chart once more in the first frame.
  let chartSize = '';

  const controls = {
    element,
    // True if the size changed the bars drawn at most.
    fitChart(repaintNow) {
      const { width, height } = container.getBoundingClientRect();
      const even = (v) => Math.floor(v) - (Math.floor(v) % 2);
      const size = `${even(width)}x${even(height)}`;
      if (size === chartSize) return false;
      chartSize = size;
      chart.resize(even(width), even(height), repaintNow);
      return controls.fitViewMax();
    },
    // The bars drawn at most follow the width left of the price axis; true if
    // that changed them.
    fitViewMax() {
      const drawingWidth = Number(chartSize.split('x')[0]) - axis.width;
      const before = intervals.viewMax;
      intervals.viewMax = Math.max(VIEW_MIN, Math.min(VIEW_MAX, Math.floor(drawingWidth / PX_PER_BAR)));
      return intervals.viewMax !== before;
    },
    placePaneLabels() {
      axisZone.style.right = `${chart.priceScale('right').width() + 6}px`;
      axisZone.style.bottom = `${scale.height() + 4}px`;
      let top = 0;
      chart.panes().forEach((pane, i) => {
        if (paneLabels[i]) paneLabels[i].style.top = `${top + 2}px`;
        top += pane.getHeight() + 1;
      });
    },
    nameLengths(text) {
      paneLabels[2].textContent = `WVAD ${text}`;
    },
    nameZone() {
      zoneChoice.value = clock.zone;
      axisZone.textContent = bars.daily ? '' : clock.zoneName();
      axisZone.hidden = bars.daily;
    },
    setZone(which) {
      if (!clock.zones.includes(which)) return;
      const view = page.view.viewNow();
      clock.zone = which;
      controls.nameZone();
      page.view.setView(view.from, view.to, true);
      legend.showAgain();
    },
    setExact(on) {
      legend.exact = on;
      exactButton.setAttribute('aria-pressed', String(on));
      legend.showAgain();
    },
  };
  zoneChoice.addEventListener('change', () => controls.setZone(zoneChoice.value));
  exactButton.addEventListener('click', () => controls.setExact(!legend.exact));
  return controls;
}
