// Coarser intervals, built as first needed. The library is given a few
// thousand bars at most: a long history is drawn from the finest interval
// that shows the view in viewMax bars or fewer (5m, 15m, 1h, 4h, 1D, 1W:
// those coarser than the file's own), and of that interval only a slice
// around the view. Each bar drawn is the bars it merges: the first open, the
// highest high, the lowest low, the last close, the volumes summed, and the
// plots' values on its last bar.

// The coarser periods, finest first: seconds and name.
export const PERIODS = [[300, '5m'], [900, '15m'], [3600, '1h'], [14400, '4h'], [86400, '1D'], [604800, '1W']];
const WEEK = 604800;
// The period of a bar at Unix time `time`, on a clock `offset` seconds from
// UTC: periods of the clock, weeks from Monday (the epoch was a Thursday).
export const periodOf = (time, offset, seconds) => Math.floor((time + offset + (seconds === WEEK ? 259200 : 0)) / seconds);

// At least PX_PER_BAR pixels of the chart's drawing width a bar, and at
// most VIEW_MAX bars: more bars than that draw nothing more to see, and
// every wheel or drag step costs the library and the canvas in proportion
// to the bars in view. A narrow (phone's) chart draws coarser bars sooner.
export const PX_PER_BAR = 1, VIEW_MAX = 1250, VIEW_MIN = 100;
// Bars merged or read between a level's yields, so that a wheel turned
// while the levels are built waits no longer than one chunk.
const CHUNK = 1 << 16;

// A coarser level whose lengths' plots are of other lengths: freshened as it is drawn.
export function markStale(level) {
  Object.assign(level, { stalePlots: true, freshFirst: 0, freshLast: 0 });
}

// The levels of `bars` (its columns, `count`) and of `plots` (their
// `values`): the file's own first, the coarser ones built on demand.
// `fileOffsets` (or null) is the file's clock, `intervalSeconds` its own
// interval, `changing` the plots' indices that other lengths replace.
export function intervalsOf({ bars, plots, name, intervalSeconds, fileOffsets, changing }) {
  const count = bars.count;
  const identity = {
    name, count, start: null, time: bars.time, open: bars.open, high: bars.high, low: bars.low,
    close: bars.close, volume: bars.volume, plots: plots.map((p) => p.values),
  };
  const startOf = (level, i) => level.start ? level.start[i] : i;
  const endOf = (level, i) => (i + 1 < level.count ? startOf(level, i + 1) : count) - 1;
  // The level's bar that holds raw bar `raw`.
  function indexOf(level, raw) {
    if (!level.start) return Math.max(0, Math.min(count - 1, raw));
    let low = 0, high = level.count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (level.start[middle] <= raw) low = middle; else high = middle - 1;
    }
    return low;
  }
  // Raw bars as a level's position and back, fractions kept, so that a view
  // keeps its place as the level changes.
  function positionOf(level, raw) {
    if (!level.start) return raw;
    const inside = Math.max(0, Math.min(count - 1, Math.floor(raw)));
    const i = indexOf(level, inside), first = startOf(level, i), size = endOf(level, i) - first + 1;
    return i + (raw - first) / size;
  }
  function rawOf(level, position) {
    if (!level.start) return position;
    const i = Math.max(0, Math.min(level.count - 1, Math.floor(position)));
    const first = startOf(level, i), size = endOf(level, i) - first + 1;
    return first + (position - i) * size;
  }
  function* merged(name, starts) {
    const n = starts.length;
    const level = { name, count: n, start: Int32Array.from(starts), time: new Float64Array(n), open: new Float64Array(n),
      high: new Float64Array(n), low: new Float64Array(n), close: new Float64Array(n), volume: new Float64Array(n),
      plots: plots.map(() => new Float64Array(n)), lastBar: new Int32Array(n) };
    const values = plots.map((p) => p.values);
    for (let g = 0, read = 0; g < n; ++g) {
      const first = starts[g], last = g + 1 < n ? starts[g + 1] - 1 : count - 1;
      read += last - first + 1;
      if (read >= CHUNK) {
        read = 0;
        yield;
      }
      let high = -Infinity, low = Infinity, volume = 0;
      for (let i = first; i <= last; ++i) {
        if (bars.high[i] > high) high = bars.high[i];
        if (bars.low[i] < low) low = bars.low[i];
        volume += bars.volume[i];
      }
      level.time[g] = bars.time[first];
      level.open[g] = bars.open[first];
      level.high[g] = high;
      level.low[g] = low;
      level.close[g] = bars.close[last];
      level.volume[g] = volume;
      level.lastBar[g] = last;
      for (let k = 0; k < plots.length; ++k) level.plots[k][g] = values[k][last];
    }
    // Other lengths drawn meanwhile: their values as the bars are drawn.
    if (plots.some((p, k) => p.values !== values[k])) markStale(level);
    return level;
  }
  // Each coarser level in turn, into `levels`.
  function* coarserLevels(levels) {
    // Periods on the file's own clock (UTC where it gave none).
    const clockOffset = (i) => fileOffsets ? fileOffsets[i] : 0;
    for (const [seconds, name] of PERIODS) {
      const coarser = levels[levels.length - 1];
      if (coarser.count <= VIEW_MIN) return;
      if (seconds <= intervalSeconds) continue;
      const starts = [];
      let before = NaN;
      for (let i = 0; i < count; ++i) {
        const period = periodOf(bars.time[i], clockOffset(i), seconds);
        if (period !== before) starts.push(i);
        before = period;
        if (i % CHUNK === CHUNK - 1) yield;
      }
      if (starts.length < coarser.count * 0.75) {
        levels.push(yield* merged(name, starts));
        yield;
      }
    }
    // Still too many: whole numbers of the coarsest bars.
    while (levels[levels.length - 1].count > VIEW_MIN) {
      const coarser = levels[levels.length - 1], starts = [];
      for (let g = 0; g < coarser.count; g += 4) starts.push(startOf(coarser, g));
      levels.push(yield* merged(`${coarser.name}\u00d74`, starts));
      yield;
    }
  }
  // The levels are built as they are first needed: the first view needs the
  // file's own bars alone, the rest follow after the first paint, as far as
  // the coarsest that shows the whole history in viewMax bars (further if
  // the chart narrows).
  const levels = [identity];
  const building = count > VIEW_MIN ? coarserLevels(levels) : null;
  let built = building === null;
  const intervals = {
    identity, levels, startOf, endOf, indexOf, positionOf, rawOf,
    // The bars drawn at most, which follow the chart's width.
    viewMax: VIEW_MAX,
    enoughLevels: () => built || levels[levels.length - 1].count <= intervals.viewMax,
    // Level `l`, or undefined past the coarsest needed.
    levelAt(l) {
      while (l >= levels.length && !intervals.enoughLevels()) built = building.next().done;
      return levels[l];
    },
    allLevels() {
      intervals.levelAt(Infinity);
      return levels;
    },
    // In the browser's idle time, as much as each idle period holds: the
    // frames after the first paint come first, and a wheel turned meanwhile
    // waits for one chunk at most.
    buildInTurn(deadline) {
      do {
        if (intervals.enoughLevels()) return;
        built = building.next().done;
      } while (deadline && deadline.timeRemaining() > 1);
      whenIdle(intervals.buildInTurn);
    },
    // The lengths' plots of a stale level's bars first..last - 1, those about
    // to be drawn or read: the others as they are.
    freshen(level, first, last) {
      if (!level.stalePlots || (first >= level.freshFirst && last <= level.freshLast)) return;
      for (const k of changing) {
        const from = plots[k].values, into = level.plots[k], lastBar = level.lastBar;
        for (let g = first; g < last; ++g) into[g] = from[lastBar[g]];
      }
      Object.assign(level, { freshFirst: first, freshLast: last });
    },
  };
  return intervals;
}

export const whenIdle = (task) => window.requestIdleCallback ? requestIdleCallback(task, { timeout: 500 }) : setTimeout(task, 0);
