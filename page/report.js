// The market report's table: a press on a column's heading sorts by it
// (again: the other way), the filter keeps the rows whose name holds its
// text, "Crossed only" those with a crossing. Each cell's data-v is the value
// it sorts by; an empty one sorts last either way. `window.wvadReport` gives
// tests the rows and the sort.
(function () {
  'use strict';
  const table = document.getElementById('report');
  const body = table.tBodies[0];
  const heads = Array.from(table.tHead.rows[0].cells);
  const crossColumn = heads.length - 2;
  const filter = document.getElementById('filter');
  const crossedOnly = document.getElementById('crossed-only');
  const count = document.getElementById('count');

  const rows = Array.from(body.rows, (tr, index) => ({
    tr,
    index,
    keys: Array.from(tr.cells, (td, column) => {
      const value = td.dataset.v;
      if (value === undefined || value === '') return null;
      return heads[column].dataset.type === 'text' ? value.toLowerCase() : Number(value);
    }),
  }));
  const state = { column: 0, descending: false };

  function compare(column, descending) {
    return (a, b) => {
      const x = a.keys[column], y = b.keys[column];
      if (x === null || y === null) return x === y ? a.index - b.index : x === null ? 1 : -1;
      if (x !== y) return (x < y) !== descending ? -1 : 1;
      return a.index - b.index;
    };
  }

  function sortBy(column, descending) {
    const order = rows.slice().sort(compare(column, descending));
    const fragment = document.createDocumentFragment();
    for (const row of order) fragment.appendChild(row.tr);
    body.appendChild(fragment);
    heads.forEach((th, c) => {
      if (c === column) th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    });
    state.column = column;
    state.descending = descending;
  }

  function applyFilter() {
    const text = filter.value.trim().toLowerCase();
    const onlyCrossed = crossedOnly.checked;
    let shown = 0;
    for (const row of rows) {
      const show = (text === '' || row.keys[0].includes(text)) && (!onlyCrossed || row.keys[crossColumn] !== null);
      row.tr.hidden = !show;
      if (show) ++shown;
    }
    count.textContent = shown === rows.length ? `${rows.length} files` : `${shown} of ${rows.length} files`;
  }

  heads.forEach((th, column) => {
    const button = th.querySelector('button');
    if (!button) return;
    button.addEventListener('click', () => sortBy(column, state.column === column ? !state.descending : false));
  });
  filter.addEventListener('input', applyFilter);
  crossedOnly.addEventListener('change', applyFilter);
  sortBy(0, false);
  applyFilter();

  window.wvadReport = { rows, state, sortBy, applyFilter };
})();
