// What a user feels of a step, measured inside the page: from the input
// event's own time stamp (the moment the browser took the input, on the
// clock of performance.now()) to the end of the frame that shows its effect.
// The Event Timing API does the same for clicks and keys but leaves out the
// wheel and pointer moves, which are the steps that matter on a chart.
//
// `inputToFrameProbe` runs in the page before its own scripts
// (page.evaluateOnNewDocument, or a first <script>). A capturing listener on
// window takes the time stamp of the first input after `arm()`, and asks for
// an animation frame whose callback posts a MessageChannel message: its
// handler runs once that frame's rendering is done. A frame that left more
// animation frames asked for (the library draws in one and may ask for the
// next when the page gave it new data there) is followed to the next, until a
// frame leaves none: that is the frame that shows the step. The page's own
// requestAnimationFrame is wrapped to count the frames asked for; the
// yardstick's own waits use `raw`, which is not counted.
//
// Also the page's opening: from the navigation's start to the end of the
// first frame after the page set window.wvadPage (the chart drawn).

/* global window, performance, MessageChannel */
export function inputToFrameProbe() {
  const raw = window.requestAnimationFrame.bind(window);
  const cancelRaw = window.cancelAnimationFrame.bind(window);
  const asked = new Set();
  window.requestAnimationFrame = (callback) => {
    const id = raw((time) => {
      asked.delete(id);
      callback(time);
    });
    asked.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    asked.delete(id);
    cancelRaw(id);
  };

  // Frames followed at most: an animation that never stops is not a step.
  const MOST_FRAMES = 10;
  const channel = new MessageChannel();
  let step = null;
  const frameEnd = () => channel.port2.postMessage(null);
  channel.port1.onmessage = () => {
    if (!step) return;
    step.frames += 1;
    if (asked.size > 0 && step.frames < MOST_FRAMES) {
      raw(frameEnd);
      return;
    }
    const done = step;
    step = null;
    done.resolve({ ms: performance.now() - done.start, handed: done.handed - done.start, frames: done.frames });
  };
  function begin(start) {
    step.start = start;
    step.handed = performance.now();
    raw(frameEnd);
  }
  const onInput = (event) => {
    if (step && step.start === null) begin(event.timeStamp);
  };
  for (const type of ['wheel', 'pointermove', 'mousemove', 'pointerdown', 'mousedown', 'keydown'])
    window.addEventListener(type, onInput, { capture: true, passive: true });

  let result = Promise.resolve(null);
  const arm = () => {
    step = { start: null, frames: 0 };
    result = new Promise((resolve) => { step.resolve = resolve; });
  };

  let opened = null;
  let pageApi;
  Object.defineProperty(window, 'wvadPage', {
    configurable: true,
    get: () => pageApi,
    set: (value) => {
      pageApi = value;
      if (opened !== null) return;
      opened = new Promise((resolve) => {
        const port = new MessageChannel();
        port.port1.onmessage = () => resolve(performance.now());
        raw(() => port.port2.postMessage(null));
      });
    },
  });

  window.inputToFrame = {
    raw,
    // The next input event starts the step.
    arm,
    // A step that starts now, for a change made by a script (other lengths).
    armNow: () => {
      arm();
      begin(performance.now());
    },
    // {ms, handed, frames} of the step armed last, once its frame is done:
    // its milliseconds, those before the page had the event, the frames it took.
    result: () => result,
    // Milliseconds from the navigation's start to the end of the first frame drawn.
    opened: () => opened,
  };
}

// The same probe as the text of a script, for a page made from a string.
export const inputToFrameScript = `(${inputToFrameProbe.toString()})();`;
