// The array kernel in the page: instantiates the kernel's WebAssembly module
// (the bytes the program embeds) and evaluates WVAD and its average over
// columns of bars, the very doubles `wvad --sum N --avg M` writes.
//
//   const kernel = await WvadKernel.load(bytes);  // a Uint8Array, ArrayBuffer or base64 text
//   const {wvad, avg, lookback} = kernel.evaluate({open, high, low, close, volume}, 24, 6);
//
// For several lengths over the same bars, copy them into the module once:
//   const bars = kernel.bars({open, high, low, close, volume});
//   bars.evaluate(10, 3); bars.evaluate(50, 20);
// and bars.evaluateInPlace(10, 3) leaves the values in the module's memory
// rather than copying them out (views valid until the next evaluation);
// bars.largestValue(from) is the largest finite |value| of both lines of the
// last evaluation from bar `from` on, found in the module.
//
// Plain script, no build step: a browser gets the global WvadKernel, node
// gets it from require(). Nothing is fetched.
(function (root, factory) {
  'use strict';
  const api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.WvadKernel = api;
})(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  // The lengths the page offers run from 1 to what the module says (the
  // indicator's description, given at its build); the kernel covers more,
  // the stream's state in the module is sized for these.
  const MIN_LENGTH = 1;
  const MAX_BARS = 2147483647;
  // The module's column order: five in, two out.
  const INPUTS = ['open', 'high', 'low', 'close', 'volume'];
  const WVAD_COLUMN = 5;
  const AVG_COLUMN = 6;

  function fail(Kind, text) {
    return new Kind('WVAD kernel: ' + text);
  }

  function bytesOf(source) {
    if (typeof source === 'string') {
      let text;
      try {
        text = atob(source.replace(/\s+/g, ''));
      } catch (error) {
        throw fail(TypeError, 'the module text is not base64 (' + error.message + ')');
      }
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return bytes;
    }
    if (source instanceof ArrayBuffer) return new Uint8Array(source);
    if (ArrayBuffer.isView(source)) return new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
    throw fail(TypeError, 'the module must be bytes (Uint8Array, ArrayBuffer) or base64 text');
  }

  function checkLength(name, value, most) {
    if (!Number.isInteger(value) || value < MIN_LENGTH || value > most) {
      const shown = typeof value === 'string' ? JSON.stringify(value) : String(value);
      throw fail(RangeError, name + ' must be a whole number from ' + MIN_LENGTH + ' to ' + most +
                             ', not ' + shown);
    }
  }

  // The bar count of five columns of equal length.
  function barCount(columns) {
    if (columns === null || typeof columns !== 'object') {
      throw fail(TypeError, 'the bars must be an object of columns {open, high, low, close, volume}');
    }
    let count = -1;
    for (const name of INPUTS) {
      const column = columns[name];
      if (column === null || typeof column !== 'object' || !Number.isInteger(column.length)) {
        throw fail(TypeError, 'the bars have no column "' + name + '" (an array or Float64Array)');
      }
      if (count >= 0 && column.length !== count) {
        throw fail(RangeError, 'the column "' + name + '" has ' + column.length + ' values where "' + INPUTS[0] +
                               '" has ' + count);
      }
      count = column.length;
    }
    if (count > MAX_BARS) throw fail(RangeError, count + ' bars are more than the kernel numbers');
    return count;
  }

  // A missing value (null, undefined) is NaN, as a missing number is
  // everywhere else, not the 0 that JavaScript would make of null.
  function numberOf(value) {
    return value === null || value === undefined ? NaN : Number(value);
  }

  // A Float64Array is copied as it is, a plain array value by value.
  function copyColumn(memory, at, column) {
    if (column instanceof Float64Array) {
      memory.set(column, at);
      return;
    }
    for (let i = 0; i < column.length; ++i) memory[at + i] = numberOf(column[i]);
  }

  function barArguments(bar) {
    if (bar === null || typeof bar !== 'object') throw fail(TypeError, 'a bar must be {open, high, low, close, volume}');
    return INPUTS.map((name) => numberOf(bar[name]));
  }

  class Kernel {
    constructor(instance) {
      this.exports_ = instance.exports;
      this.loaded_ = null; // the Bars whose columns the module holds
      this.stream_ = null; // the Stream whose state the module holds
      this.mostLength = {sum: this.exports_.wvad_page_most_length(0), average: this.exports_.wvad_page_most_length(1)};
    }

    checkLengths_(sumLength, avgLength) {
      checkLength('the sum length', sumLength, this.mostLength.sum);
      checkLength('the average length', avgLength, this.mostLength.average);
    }

    // Copies the bars into the module's memory; the Bars returned evaluate
    // them until other bars are copied in.
    bars(columns) {
      const count = barCount(columns);
      // The bars held so far are void from here, even if copying fails.
      this.loaded_ = null;
      const base = this.exports_.wvad_reserve(count) >>> 0;
      if (base === 0) throw fail(RangeError, count + ' bars do not fit in the kernel\'s memory');
      const memory = new Float64Array(this.exports_.memory.buffer);
      const first = base / Float64Array.BYTES_PER_ELEMENT;
      INPUTS.forEach((name, k) => copyColumn(memory, first + k * count, columns[name]));
      this.loaded_ = new Bars(this, first, count);
      return this.loaded_;
    }

    // WVAD and WVAD Avg of every bar, and the record's MaxLookback.
    evaluate(columns, sumLength, avgLength) {
      this.checkLengths_(sumLength, avgLength);
      return this.bars(columns).evaluate(sumLength, avgLength);
    }

    // A live feed: bars appended one by one, the forming bar rewritten as it
    // changes. The module holds one stream: a new one ends the one before.
    stream(sumLength, avgLength) {
      this.checkLengths_(sumLength, avgLength);
      if (this.exports_.wvad_stream_start(sumLength, avgLength) !== 1) {
        throw fail(Error, 'the stream refused lengths ' + sumLength + ' and ' + avgLength);
      }
      this.stream_ = new Stream(this);
      return this.stream_;
    }
  }

  class Bars {
    constructor(kernel, first, count) {
      this.kernel_ = kernel;
      this.first_ = first;
      this.count = count;
      this.evaluated_ = false;
    }

    // The longest lengths the module takes: {sum, average}.
    get mostLength() {
      return this.kernel_.mostLength;
    }

    // WVAD and WVAD Avg of every bar, copied out, and the record's MaxLookback.
    evaluate(sumLength, avgLength) {
      const result = this.evaluateInPlace(sumLength, avgLength);
      return {wvad: result.wvad.slice(), avg: result.avg.slice(), lookback: result.lookback};
    }

    // The same without copying: the two columns are views of the module's
    // memory, overwritten by the next evaluation and void once other bars
    // are copied in (the memory may grow and move).
    evaluateInPlace(sumLength, avgLength) {
      const kernel = this.kernel_;
      kernel.checkLengths_(sumLength, avgLength);
      if (kernel.loaded_ !== this) throw fail(Error, 'these bars were replaced by others; copy them in again');
      const lookback = kernel.exports_.wvad_evaluate(this.count, sumLength, avgLength);
      if (lookback < 0) throw fail(Error, 'the kernel refused ' + this.count + ' bars');
      const column = (k) => new Float64Array(kernel.exports_.memory.buffer,
                                             (this.first_ + k * this.count) * Float64Array.BYTES_PER_ELEMENT,
                                             this.count);
      this.evaluated_ = true;
      return {wvad: column(WVAD_COLUMN), avg: column(AVG_COLUMN), lookback: lookback};
    }

    // The largest finite |value| of WVAD and WVAD Avg of the last evaluation,
    // from bar `from` (0 up) to the last; 0 where every one is NaN or infinite.
    largestValue(from) {
      const kernel = this.kernel_;
      if (kernel.loaded_ !== this) throw fail(Error, 'these bars were replaced by others; copy them in again');
      if (!this.evaluated_) throw fail(Error, 'nothing evaluated yet: evaluate some lengths first');
      if (!Number.isInteger(from) || from < 0) throw fail(RangeError, 'the first bar must be a whole number from 0, not ' + from);
      return kernel.exports_.wvad_largest_value(this.count, Math.min(from, this.count));
    }
  }

  class Stream {
    constructor(kernel) {
      this.kernel_ = kernel;
    }

    exports_() {
      if (this.kernel_.stream_ !== this) throw fail(Error, 'this stream was ended by a newer one');
      return this.kernel_.exports_;
    }

    // A new forming bar {open, high, low, close, volume}; the one before is
    // final. Its values now.
    append(bar) {
      const exports = this.exports_();
      if (exports.wvad_stream_append(...barArguments(bar)) !== 1) {
        throw fail(RangeError, 'the stream holds as many bars as it can');
      }
      return this.forming();
    }

    // The forming bar's prices now, and its values.
    rewrite(bar) {
      const exports = this.exports_();
      if (exports.wvad_stream_rewrite(...barArguments(bar)) !== 1) {
        throw fail(Error, 'no bar to rewrite: append one first');
      }
      return this.forming();
    }

    forming() {
      const exports = this.exports_();
      return {wvad: exports.wvad_stream_wvad(), avg: exports.wvad_stream_avg()};
    }

    get lookback() {
      return this.exports_().wvad_stream_lookback();
    }

    get barCount() {
      return this.exports_().wvad_stream_bars();
    }
  }

  return {
    MIN_LENGTH: MIN_LENGTH,
    // Compiles off the main thread where the browser can.
    load: async function (source) {
      const result = await WebAssembly.instantiate(bytesOf(source), {});
      return new Kernel(result.instance);
    },
    loadSync: function (source) {
      return new Kernel(new WebAssembly.Instance(new WebAssembly.Module(bytesOf(source)), {}));
    },
  };
});
