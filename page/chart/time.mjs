// Time: UTC, the file's own clock, or the viewer's.

const two = (v) => String(v).padStart(2, '0');
// An offset from UTC as the page names it: UTC, UTC+05:30, UTC−04:00.
export function offsetName(seconds) {
  if (seconds === 0) return 'UTC';
  const a = Math.abs(seconds);
  return 'UTC' + (seconds < 0 ? '\u2212' : '+') + two(Math.floor(a / 3600)) + ':' + two(Math.floor(a / 60) % 60);
}
const dateText = (d) => String(d.getUTCFullYear()).padStart(4, '0') + '-' + two(d.getUTCMonth() + 1) + '-' +
  two(d.getUTCDate());
// Plain loops over a million values, without a callback a value.
function wholeMinutes(times) {
  for (let i = 0; i < times.length; ++i) {
    const t = times[i];
    if (Math.floor(t / 60) * 60 !== t) return false; // as t % 60 !== 0, and quicker
  }
  return true;
}
const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// Each bar's offset of the file's own clock, or null where the file gave none.
export function fileOffsetsOf(offsets, count) {
  if (!offsets.length) return null;
  const fileOffsets = new Int32Array(count);
  offsets.forEach(([first, seconds], k) => {
    const end = k + 1 < offsets.length ? offsets[k + 1][0] : count;
    fileOffsets.fill(seconds, first, end);
  });
  return fileOffsets;
}

// The clocks of `bars` the page can show, and the one it shows (`zone`).
export function clockOf(bars, fileOffsets) {
  const count = bars.count;
  const viewerZone = (Intl.DateTimeFormat().resolvedOptions().timeZone || 'local time');
  const zones = bars.daily ? ['utc'] : fileOffsets ? ['file', 'utc', 'local'] : ['utc', 'local'];
  const hasSeconds = !bars.daily && !wholeMinutes(bars.time);
  const clock = {
    zones, zone: zones[0], hasSeconds,
    offsetAt(i, which = clock.zone) {
      if (which === 'file') return fileOffsets[i];
      if (which === 'local') return -new Date(bars.time[i] * 1000).getTimezoneOffset() * 60;
      return 0;
    },
    // The zone's name for the axis: its offsets, with the viewer's zone named.
    zoneName(which = clock.zone) {
      if (which === 'utc') return 'UTC';
      const seen = new Set();
      const step = Math.max(1, Math.floor(count / 2000));
      for (let i = 0; i < count && seen.size < 3; i += step) seen.add(clock.offsetAt(i, which));
      if (count > 0) seen.add(clock.offsetAt(count - 1, which));
      const offsets = [...seen].sort((a, b) => a - b).map(offsetName).join(' / ');
      return which === 'local' ? `your time, ${viewerZone} (${offsets})` : `file's time (${offsets})`;
    },
    // Seconds as the wall clock reads them in the zone shown.
    clockText(shifted) {
      const d = new Date(shifted * 1000);
      if (bars.daily) return dateText(d);
      return dateText(d) + ' ' + two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) +
        (hasSeconds ? ':' + two(d.getUTCSeconds()) : '');
    },
    barTimeText: (i) => bars.daily ? clock.clockText(bars.time[i])
      : clock.clockText(bars.time[i] + clock.offsetAt(i)) + ' ' + offsetName(clock.offsetAt(i)),
  };
  return clock;
}

// A day's mark names its month too: alone, "6" says nothing.
export const tickMarkOf = (dayOfMonth) => (t, type) => {
  if (type !== dayOfMonth) return null;
  const d = new Date(t * 1000);
  return months[d.getUTCMonth()] + ' ' + d.getUTCDate();
};
