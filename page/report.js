// The market report's table: a press on a column's heading sorts by it
// (again: the other way), the filter keeps the rows whose name holds its
// text, "Crossed only" those with a crossing. Each cell's data-v is the value
// it sorts by; an empty one sorts last either way.
//
// The page holds every row, as written; the script keeps in the document
// only the rows in and near the view, between two spacer rows of the height
// of the rest, so that opening, sorting and scrolling cost the same for 50
// files as for 5,000. `window.wvadReport` gives tests the rows and the sort.
(function () {
  'use strict';
  const table = document.getElementById('report');
  const body = table.tBodies[0];
  const heads = Array.from(table.tHead.rows[0].cells);
  const crossColumn = heads.length - 2;
  const filter = document.getElementById('filter');
  const crossedOnly = document.getElementById('crossed-only');
  const count = document.getElementById('count');
  const rowHeight = 30;  // px: report.css fixes it for table.virtual
  const beyondView = 8;  // rows kept above and below the view

  const rows = Array.from(body.rows, (tr, index) => ({
    tr,
    index,
    keys: Array.from(tr.cells, (td, column) => {
      const value = td.dataset.v;
      if (value === undefined || value === '') return null;
      return heads[column].dataset.type === 'text' ? value.toLowerCase() : Number(value);
    }),
  }));
  const state = { column: 0, descending: false, shown: rows.slice(), first: 0, last: 0 };

  // Column widths from the longest text in each, so that the rows in view
  // never change them; a wide (East Asian) character counts two.
  const widths = heads.map((th) => th.textContent.length + 2);
  for (const row of rows) {
    Array.from(row.tr.cells, (td, c) => {
      const text = td.textContent;
      const wide = (text.match(/[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/g) || []).length;
      widths[c] = Math.max(widths[c], Math.min(60, text.length + wide));
    });
  }
  const columns = document.createElement('colgroup');
  let fixed = 0, characters = 0;
  heads.forEach((th, c) => {
    const col = document.createElement('col');
    const spark = th.classList.contains('spark');
    col.style.width = spark ? '120px' : `calc(${widths[c]}ch + 24px)`;
    if (spark) fixed += 120; else { characters += widths[c]; fixed += 24; }
    columns.appendChild(col);
  });
  table.insertBefore(columns, table.tHead);
  table.style.width = `calc(${characters}ch + ${fixed}px)`;
  table.classList.add('virtual');
  table.tHead.rows[0].setAttribute('aria-rowindex', '1');
  rows.forEach((row) => {
    const name = row.tr.cells[0];
    name.title = name.textContent;
  });

  const spacer = () => {
    const tr = document.createElement('tr');
    tr.className = 'spacer';
    tr.setAttribute('aria-hidden', 'true');
    const td = document.createElement('td');
    td.colSpan = heads.length;
    tr.appendChild(td);
    return tr;
  };
  const above = spacer(), below = spacer();
  body.replaceChildren(above, below);

  // Where the body's first row goes in the window. Read before the rows or
  // headings change, it costs no layout of its own.
  const bodyTop = () => body.getBoundingClientRect().top;

  const rowAt = (i) => {
    const tr = state.shown[i].tr;
    tr.setAttribute('aria-rowindex', String(i + 2));
    return tr;
  };
  // The rows in the view and `beyond` either side of it, between the
  // spacers. A move of the view keeps the rows that stay in the document,
  // so that only those that come in are laid out; `force` (the rows sorted
  // or filtered anew) draws them all.
  function draw(force, top = bodyTop(), beyond = beyondView) {
    const firstInView = Math.floor(-top / rowHeight), endOfView = Math.ceil((window.innerHeight - top) / rowHeight);
    const first = Math.max(0, Math.min(state.shown.length, firstInView - beyond));
    const last = Math.max(first, Math.min(state.shown.length, endOfView + beyond));
    if (!force && first === state.first && last === state.last) return;
    if (force || last <= state.first || first >= state.last) {
      const rowsNow = document.createDocumentFragment();
      for (let i = first; i < last; ++i) rowsNow.appendChild(rowAt(i));
      body.replaceChildren(above, rowsNow, below);
    } else {
      for (let i = state.first; i < first; ++i) state.shown[i].tr.remove();
      for (let i = last; i < state.last; ++i) state.shown[i].tr.remove();
      const before = document.createDocumentFragment(), after = document.createDocumentFragment();
      for (let i = first; i < state.first; ++i) before.appendChild(rowAt(i));
      for (let i = Math.max(first, state.last); i < last; ++i) after.appendChild(rowAt(i));
      above.after(before);
      below.before(after);
    }
    state.first = first;
    state.last = last;
    above.style.height = `${first * rowHeight}px`;
    below.style.height = `${(state.shown.length - last) * rowHeight}px`;
    above.hidden = first === 0;
    below.hidden = last === state.shown.length;
  }
  // Rows sorted or filtered anew: those in the view drawn at once, those
  // beyond it once the browser is idle (each row in the document is one more
  // to lay out before the sorted rows show); a sort before then puts it off.
  const whenIdle = window.requestIdleCallback ? (then) => window.requestIdleCallback(then, { timeout: 250 })
    : (then) => setTimeout(then, 50);
  let drawings = 0;
  function drawAnew(top) {
    draw(true, top, 0);
    const drawing = ++drawings;
    whenIdle(() => { if (drawing === drawings) draw(false); });
  }

  function compare(column, descending) {
    return (a, b) => {
      const x = a.keys[column], y = b.keys[column];
      if (x === null || y === null) return x === y ? a.index - b.index : x === null ? 1 : -1;
      if (x !== y) return (x < y) !== descending ? -1 : 1;
      return a.index - b.index;
    };
  }

  function select(top = bodyTop()) {
    const text = filter.value.trim().toLowerCase();
    const onlyCrossed = crossedOnly.checked;
    state.shown = rows.filter((row) =>
      (text === '' || row.keys[0].includes(text)) && (!onlyCrossed || row.keys[crossColumn] !== null));
    state.shown.sort(compare(state.column, state.descending));
    table.setAttribute('aria-rowcount', String(state.shown.length + 1));
    count.textContent = state.shown.length === rows.length ? `${rows.length} files`
      : `${state.shown.length} of ${rows.length} files`;
    drawAnew(top);
  }

  function sortBy(column, descending) {
    const top = bodyTop();
    state.column = column;
    state.descending = descending;
    heads.forEach((th, c) => {
      if (c === column) th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    });
    select(top);
  }

  heads.forEach((th, column) => {
    const button = th.querySelector('button');
    if (!button) return;
    button.addEventListener('click', () => sortBy(column, state.column === column ? !state.descending : false));
  });
  filter.addEventListener('input', () => select());
  crossedOnly.addEventListener('change', () => select());
  let scheduled = false;
  const redraw = () => {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      draw(false);
    });
  };
  window.addEventListener('scroll', redraw, { passive: true });
  window.addEventListener('resize', redraw);
  sortBy(0, false);

  window.wvadReport = { rows, state, sortBy, select };
})();
