// The legend: the bar under the crosshair, else the last one shown.

import { dash, exactText, grouped, signed } from './numbers.mjs';

export function legendOf(page, lengths) {
  const { intervals, clock, format, chart: parts } = page;
  const { identity, startOf, endOf } = intervals;
  const { drawn, scale, lines } = parts;
  const volumeText = grouped(page.volumeDecimals).format;
  const priceText = (v) => v.toFixed(page.priceDecimals);
  const element = document.getElementById('legend');
  function group(label) {
    const g = document.createElement('span');
    g.className = 'group';
    if (label) {
      const name = document.createElement('span');
      name.className = 'pane';
      name.textContent = label;
      g.appendChild(name);
    }
    element.appendChild(g);
    return g;
  }
  function field(into, key, label) {
    const span = document.createElement('span');
    span.className = 'field';
    span.dataset.field = key;
    const name = document.createElement('span');
    name.className = 'label';
    name.textContent = label;
    const value = document.createElement('b');
    span.append(name, value);
    into.appendChild(span);
    return { span, name, value };
  }
  const priceGroup = group('');
  const shownTime = field(priceGroup, 'time', '');
  const shownPrices = [['open', 'O'], ['high', 'H'], ['low', 'L'], ['close', 'C']]
    .map(([key, label]) => [key, field(priceGroup, key, label)]);
  const shownChange = field(priceGroup, 'change', 'Chg');
  const shownPercent = field(priceGroup, 'changePercent', '');
  const shownVolume = field(group('Volume'), 'volume', '');
  const plotGroup = group(`WVAD ${lengths}`);
  const plotGroupName = plotGroup.querySelector('.pane');
  const shownPlots = lines.filter((line) => !line.zero).map((line) => [line, field(plotGroup, line.name, line.name)]);

  const legend = {
    // Exact values (every digit of the double) or as traders read them.
    exact: false,
    // The bar shown, of `shownLevel`; -1 before the first.
    shown: -1, shownLevel: identity,
    // The crosshair is on a bar.
    hovering: false,
    // Bar `index` of `level`: a merged bar says its interval and its first and last times.
    show(index, force, level = drawn.level) {
      if (index === legend.shown && level === legend.shownLevel && !force) return;
      legend.shown = index;
      legend.shownLevel = level;
      if (index < 0) return;
      const exact = legend.exact;
      const first = startOf(level, index), end = endOf(level, index);
      shownTime.value.textContent = level === identity ? clock.barTimeText(index)
        : `${clock.barTimeText(first)} \u2013 ${clock.barTimeText(end)} (${level.name}, ${end - first + 1} bars)`;
      for (const [key, f] of shownPrices) {
        const v = level[key][index];
        f.value.textContent = exact || Number.isNaN(v) ? exactText(v) : priceText(v);
      }
      const v = level.volume[index];
      shownVolume.value.textContent = exact || Number.isNaN(v) ? exactText(v) : volumeText(v);
      for (const [line, f] of shownPlots) {
        const p = level.plots[line.index][index];
        f.value.textContent = exact || Number.isNaN(p) ? exactText(p) : format.text(p);
      }
      // The change from the close before, the first bar's from its open.
      const before = index > 0 ? level.close[index - 1] : level.open[index];
      const change = level.close[index] - before;
      const rising = change > 0, falling = change < 0;
      shownChange.value.textContent = Number.isFinite(change) ? signed(exact ? String(change) : priceText(change), change)
        : dash;
      shownPercent.value.textContent = Number.isFinite(change) && before !== 0
        ? signed((change / before * 100).toFixed(2), change) + '%' : dash;
      for (const f of [shownChange, shownPercent]) {
        f.value.classList.toggle('up', rising);
        f.value.classList.toggle('down', falling);
      }
    },
    // The bar shown again, as it is now.
    showAgain: () => legend.show(legend.shown, true, legend.shownLevel),
    // Without the crosshair the legend shows the last bar in view.
    lastShown() {
      const range = scale.getVisibleLogicalRange();
      const last = drawn.last - 1;
      return range ? Math.max(0, Math.min(last, drawn.first + Math.round(range.to))) : last;
    },
    showLastUnlessHovering() {
      if (!legend.hovering) legend.show(legend.lastShown());
    },
    colour() {
      for (const [line, f] of shownPlots) f.name.style.color = line.colour;
    },
    nameLengths(text) {
      plotGroupName.textContent = `WVAD ${text}`;
    },
  };
  return legend;
}
