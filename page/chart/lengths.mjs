// Other lengths: the array kernel, compiled to WebAssembly. Both lines
// evaluated again from the page's bars, the very doubles that
// `wvad --sum N --avg M` writes; the run's own lengths show the values the
// program shipped. Offered where the program embedded the kernel; the URL's
// fragment (#sum=N&avg=M) keeps the lengths, so a page can be shared with them.

import { markStale } from './coarser.mjs';
import { plotFormatFor } from './numbers.mjs';

const MIN_LENGTH = 1;

// A whole number from 1 to `most` (the kernel's: kernel.mostLength) as
// written, or the reason it is not.
export function readLength(name, text, most) {
  const trimmed = String(text).trim();
  const value = /^\d{1,9}$/.test(trimmed) ? Number(trimmed) : NaN;
  if (value >= MIN_LENGTH && value <= most) return { value };
  const shown = trimmed === '' ? 'nothing' : `\u201c${trimmed.length > 20 ? trimmed.slice(0, 20) + '\u2026' : trimmed}\u201d`;
  return { problem: `The ${name} length must be a whole number from ${MIN_LENGTH} to ${most.toLocaleString('en-US')}, not ${shown}.` };
}

// `kernel`: what computed the plots as the page opened ({ barsAtOpen, problem }).
export function lengthsOf(page, kernel) {
  const { data, count, plots, roles, warm, format, intervals, legend, controls, chart: parts } = page;
  const { identity, levels } = intervals;
  const { lines, drawn } = parts;
  const changed = [roles.wvad, roles.average];
  const kernelBlock = document.getElementById('wvad-kernel');
  const canEvaluate = Boolean(kernelBlock && window.WvadKernel && roles.wvad >= 0 && roles.average >= 0);
  const shipped = { sum: data.sumLength, avg: data.averageLength, values: canEvaluate ? changed.map((k) => plots[k].values) : null,
    warm: { ...warm }, largest: page.shippedLargest };
  const shownLengths = { sum: data.sumLength, avg: data.averageLength };
  let kernelBars = null;
  // Lengths are read once the kernel holds the bars: its bounds are the page's.
  const mostOf = (name) => kernelBars.mostLength[name];
  let kernelReady = Promise.reject(new Error('this page was written without the kernel: it shows its own lengths only'));
  kernelReady.catch(() => {});

  const lengthsForm = document.createElement('form');
  lengthsForm.id = 'lengths';
  lengthsForm.noValidate = true;
  lengthsForm.setAttribute('aria-label', 'Lengths');
  const lengthsMessage = document.createElement('span');
  lengthsMessage.id = 'lengths-message';
  lengthsMessage.className = 'message';
  lengthsMessage.setAttribute('role', 'status');
  function lengthInput(id, label, value) {
    const wrapper = document.createElement('label');
    wrapper.textContent = label + ' ';
    const input = document.createElement('input');
    Object.assign(input, { id, type: 'text', inputMode: 'numeric', size: 5, value: String(value), disabled: true });
    input.setAttribute('aria-describedby', 'lengths-message');
    wrapper.appendChild(input);
    lengthsForm.appendChild(wrapper);
    return input;
  }
  const sumInput = lengthInput('sum-length', 'Sum', data.sumLength);
  const avgInput = lengthInput('avg-length', 'Average', data.averageLength);
  const lengthsButton = document.createElement('button');
  Object.assign(lengthsButton, { type: 'submit', textContent: 'Draw', disabled: true });
  lengthsForm.append(lengthsButton, lengthsMessage);

  function tell(text) {
    lengthsMessage.textContent = text;
    lengthsMessage.classList.toggle('problem', text !== '');
  }

  const titleSuffix = `WVAD ${data.sumLength}, ${data.averageLength}`;
  const titleStem = document.title.endsWith(titleSuffix) ? document.title.slice(0, -titleSuffix.length) : null;
  const heading = document.querySelector('h1').firstChild;
  const headingStem = heading && heading.nodeType === Node.TEXT_NODE && heading.nodeValue.endsWith(titleSuffix + ' ')
    ? heading.nodeValue.slice(0, -titleSuffix.length - 1) : null;

  // Both lines for the lengths (whole, 1 to the kernel's most), the warm-up they give,
  // the coarser intervals' values and the plots' precision; the view stays.
  function applyLengths(sum, avg) {
    for (const [name, value] of [['sum', sum], ['average', avg]]) {
      const read = readLength(name, value, mostOf(name));
      if (read.problem) throw new RangeError(read.problem);
    }
    sum = Number(sum);
    avg = Number(avg);
    let values, warmUp, linesLargest;
    if (sum === shipped.sum && avg === shipped.avg) {
      values = shipped.values;
      warmUp = shipped.warm;
      linesLargest = shipped.largest;
    } else {
      // Views of the kernel's memory, which stays put: the page copies no
      // other bars in, and its next evaluation replaces these lines anyway.
      const result = kernelBars.evaluateInPlace(sum, avg);
      values = [result.wvad, result.avg];
      const wvadWarmUp = Math.min(count, Math.max(0, result.lookback));
      warmUp = { wvad: wvadWarmUp, average: wvadWarmUp === 0 ? 0 : Math.min(count, wvadWarmUp + avg - 1) };
      // Found by the module as it holds the lines: no scan of them here.
      linesLargest = kernelBars.largestValue(wvadWarmUp);
    }
    Object.assign(warm, warmUp);
    changed.forEach((k, j) => {
      plots[k].values = values[j];
      lines[k].values = values[j];
      identity.plots[k] = values[j];
    });
    // The coarser intervals take the new values as they are drawn.
    for (const level of levels)
      if (level !== identity) markStale(level);
    intervals.freshen(drawn.level, drawn.first, drawn.last);
    if (legend.shown >= 0) intervals.freshen(legend.shownLevel, legend.shown, legend.shown + 1);
    const next = plotFormatFor(Math.max(linesLargest, page.othersLargest));
    // A new format lays every pane out again: only where the precision changed.
    if (next.decimals !== format.decimals) {
      Object.assign(format, next);
      for (const line of lines) if (line.series) line.series.applyOptions({ priceFormat: parts.plotFormat() });
    }
    Object.assign(shownLengths, { sum, avg });
    const text = `${sum}, ${avg}`;
    legend.nameLengths(text);
    controls.nameLengths(text);
    if (titleStem !== null) document.title = `${titleStem}WVAD ${text}`;
    if (headingStem !== null) heading.nodeValue = `${headingStem}WVAD ${text} `;
    sumInput.value = String(sum);
    avgInput.value = String(avg);
    parts.setLines();
    legend.showAgain();
  }

  // The lengths written in the inputs, or in the fragment: applied, or the
  // reason they are not, with the lines left as they were.
  function requestLengths(sumText, avgText, where) {
    const sum = readLength('sum', sumText, mostOf('sum')), avg = readLength('average', avgText, mostOf('average'));
    sumInput.setAttribute('aria-invalid', String(Boolean(sum.problem) && where === 'inputs'));
    avgInput.setAttribute('aria-invalid', String(Boolean(avg.problem) && where === 'inputs'));
    const problems = [sum.problem, avg.problem].filter(Boolean);
    if (problems.length) {
      tell((where === 'fragment' ? 'The page\u2019s address asks for other lengths: ' : '') + problems.join(' ') +
        ` The lines show ${shownLengths.sum}, ${shownLengths.avg}.`);
      return false;
    }
    applyLengths(sum.value, avg.value);
    tell('');
    return true;
  }
  const fragmentLengths = () => {
    const asked = new URLSearchParams(location.hash.replace(/^#/, ''));
    return asked.has('sum') || asked.has('avg')
      ? [asked.has('sum') ? asked.get('sum') : String(shownLengths.sum), asked.has('avg') ? asked.get('avg') : String(shownLengths.avg)]
      : null;
  };
  function fromInputs() {
    if (!kernelBars) return;
    // A change and the submit that follows it draw once.
    if (sumInput.value.trim() === String(shownLengths.sum) && avgInput.value.trim() === String(shownLengths.avg) &&
        !lengthsMessage.classList.contains('problem')) return;
    if (requestLengths(sumInput.value, avgInput.value, 'inputs'))
      history.replaceState(null, '', `#sum=${shownLengths.sum}&avg=${shownLengths.avg}`);
  }
  lengthsForm.addEventListener('submit', (event) => {
    event.preventDefault();
    fromInputs();
  });
  for (const input of [sumInput, avgInput]) input.addEventListener('change', fromInputs);
  window.addEventListener('hashchange', () => {
    const asked = fragmentLengths();
    if (kernelBars && asked) requestLengths(asked[0], asked[1], 'fragment');
  });
  if (canEvaluate) controls.element.append(lengthsForm);

  return {
    // After the first paint: the kernel, the bars copied into it once, and
    // the fragment's lengths.
    start() {
      if (!canEvaluate) {
        if (fragmentLengths()) {
          const note = document.createElement('span');
          note.className = 'message';
          note.setAttribute('role', 'status');
          note.textContent = `This page shows its own lengths only (${shownLengths.sum}, ${shownLengths.avg}): ` +
            'it was written without the kernel that evaluates others.';
          controls.element.append(note);
        }
        return;
      }
      if (kernel.problem) {
        tell(kernel.problem);
        return;
      }
      // The kernel that computed the lines holds the bars already.
      const loading = kernel.barsAtOpen ? Promise.resolve(kernel.barsAtOpen)
        : WvadKernel.load(kernelBlock.textContent).then((k) => k.bars(page.bars));
      kernelReady = loading.then((held) => {
        kernelBars = held;
        sumInput.disabled = avgInput.disabled = lengthsButton.disabled = false;
        const asked = fragmentLengths();
        if (asked) requestLengths(asked[0], asked[1], 'fragment');
      });
      kernelReady.catch((error) => tell(`Other lengths cannot be shown here: ${error.message}`));
    },
    shown: () => ({ sum: shownLengths.sum, avg: shownLengths.avg }),
    set: (sum, avg) => kernelReady.then(() => applyLengths(sum, avg)),
    ready: () => kernelReady,
  };
}
