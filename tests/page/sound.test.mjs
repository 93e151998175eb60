import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { expectHandOffAt, launchBrowser, near, openIntro, startServer } from './harness.mjs';

let browser;
let server;
before(async () => {
  browser = await launchBrowser();
  server = await startServer();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs in the page before its own scripts: replaces the audio context with a stand-in that records every node,
// connection, parameter change, start and stop, and the document's gesture listeners.
function installRecorder({ ctor, state, t0, sampleRate, failOn }) {
  const log = { contexts: 0, nodes: [], edges: [], events: [], starts: [], stops: [], resumes: 0, closes: 0, added: [], removed: [] };
  window.__audio = log;
  for (const [method, list] of [['addEventListener', log.added], ['removeEventListener', log.removed]]) {
    const original = EventTarget.prototype[method];
    EventTarget.prototype[method] = function (type, ...rest) {
      if (this === document) list.push(type);
      return original.call(this, type, ...rest);
    };
  }
  class Param {
    constructor(node, name, value) { Object.assign(this, { node, name, current: value }); }
    get value() { return this.current; }
    set value(v) { this.current = v; log.events.push([this.node, this.name, 'value', v]); }
    setValueAtTime(v, t) { log.events.push([this.node, this.name, 'set', v, t]); return this; }
    linearRampToValueAtTime(v, t) { log.events.push([this.node, this.name, 'linear', v, t]); return this; }
    exponentialRampToValueAtTime(v, t) { log.events.push([this.node, this.name, 'exp', v, t]); return this; }
  }
  class Node {
    constructor(kind, params, fields) {
      this.id = `${kind}#${log.nodes.length}`;
      log.nodes.push(this);
      for (const [name, value] of Object.entries(params)) this[name] = new Param(this.id, name, value);
      Object.assign(this, fields);
    }
    connect(to) { log.edges.push([this.id, to.id]); return to; }
    start(t) { log.starts.push([this.id, t]); }
    stop(t) { log.stops.push([this.id, t]); }
  }
  class StandIn {
    constructor() {
      log.contexts++;
      Object.assign(this, { currentTime: t0, sampleRate, state, destination: { id: 'destination' } });
    }
    make(kind, params, fields) {
      if (kind === failOn) throw new Error('stand-in refuses ' + kind);
      return new Node(kind, params, fields);
    }
    createGain() { return this.make('gain', { gain: 1 }); }
    createBiquadFilter() { return this.make('biquad', { frequency: 350, Q: 1, gain: 0, detune: 0 }, { type: 'lowpass' }); }
    createOscillator() { return this.make('oscillator', { frequency: 440, detune: 0 }, { type: 'sine' }); }
    createBufferSource() { return this.make('source', { playbackRate: 1, detune: 0 }, { loop: false, buffer: null }); }
    createBuffer(numberOfChannels, length, rate) {
      const data = new Float32Array(length);
      return { numberOfChannels, length, sampleRate: rate, getChannelData: () => data };
    }
    resume() { log.resumes++; return Promise.resolve(); }
    close() { log.closes++; return Promise.resolve(); }
  }
  delete window.AudioContext;
  delete window.webkitAudioContext;
  if (ctor) window[ctor] = StandIn;
}

// The recorded graph in plain data, with the noise buffer summarised.
function readRecording() {
  const log = window.__audio;
  const summary = (buffer) => {
    if (!buffer) return null;
    const data = buffer.getChannelData(0);
    let min = Infinity, max = -Infinity, sum = 0, squares = 0;
    for (const x of data) { min = Math.min(min, x); max = Math.max(max, x); sum += x; squares += x * x; }
    const mean = sum / data.length;
    return { channels: buffer.numberOfChannels, length: buffer.length, rate: buffer.sampleRate, min, max, mean, sd: Math.sqrt(squares / data.length - mean * mean) };
  };
  const nodes = log.nodes.map((n) => ({ id: n.id, type: n.type, loop: n.loop, buffer: summary(n.buffer) }));
  return { ...log, nodes, added: [...log.added].sort(), removed: [...log.removed].sort() };
}

// Names the recorded nodes by their place in the graph, so that the checks read like the design.
function nameNodes(rec) {
  const kind = (id) => id.split('#')[0];
  const byType = (type) => rec.nodes.find((n) => n.type === type)?.id;
  const fed = (from) => rec.edges.filter(([a]) => a === from).map(([, b]) => b);
  const names = { o1: byType('sawtooth'), o2: byType('square'), lp: byType('lowpass'), nf: byType('bandpass'), n: rec.nodes.find((x) => kind(x.id) === 'source')?.id };
  names.f = fed(names.o1)[0];
  names.g = rec.edges.find(([, b]) => b === 'destination')?.[0];
  names.ng = fed(names.nf)[0];
  names.destination = 'destination';
  return Object.fromEntries(Object.entries(names).map(([name, id]) => [id, name]));
}

const SCHEDULE = {
  'g.gain': [['set', 0.0001, 0], ['set', 0.0001, 2], ['exp', 0.1, 3.4], ['exp', 0.5, 4.6], ['exp', 0.28, 5], ['exp', 0.0001, 5.6]],
  'lp.frequency': [['set', 300, 0], ['set', 300, 2], ['linear', 2400, 4.6], ['linear', 380, 5.6]],
  'o1.frequency': [['set', 70, 2], ['linear', 95, 3.6], ['linear', 140, 4.6], ['linear', 112, 5], ['linear', 58, 5.6]],
  'o2.frequency': [['set', 140.7, 2], ['linear', 190.95, 3.6], ['linear', 281.4, 4.6], ['linear', 225.12, 5], ['linear', 116.58, 5.6]],
  'f.gain': [['value', 0.55]],
  'ng.gain': [['value', 0.22]],
  'nf.frequency': [['value', 420]],
  'nf.Q': [['value', 0.8]],
};
const EDGES = ['f>lp', 'g>destination', 'lp>g', 'n>nf', 'nf>ng', 'ng>g', 'o1>f', 'o2>f'];

function assertSchedule(rec, t0) {
  const name = nameNodes(rec);
  assert.equal(rec.contexts, 1);
  assert.deepEqual(rec.nodes.map((n) => name[n.id]).sort(), ['f', 'g', 'lp', 'n', 'nf', 'ng', 'o1', 'o2']);
  assert.deepEqual(rec.edges.map(([a, b]) => `${name[a]}>${name[b]}`).sort(), EDGES);
  const events = {};
  for (const [id, param, op, value, time] of rec.events) {
    (events[`${name[id]}.${param}`] ??= []).push(time === undefined ? [op, value] : [op, value, time - t0]);
  }
  assert.deepEqual(Object.keys(events).sort(), Object.keys(SCHEDULE).sort());
  for (const [key, expected] of Object.entries(SCHEDULE)) {
    assert.deepEqual(events[key].map(([op]) => op), expected.map(([op]) => op), key);
    expected.forEach(([, value, time], i) => {
      near(events[key][i][1], value, 1e-9, `${key} value #${i}`);
      if (time !== undefined) near(events[key][i][2], time, 1e-9, `${key} time #${i}`);
    });
  }
  for (const [list, second] of [[rec.starts, 2], [rec.stops, 5.8]]) {
    assert.deepEqual(list.map(([id]) => name[id]).sort(), ['n', 'o1', 'o2']);
    for (const [, t] of list) near(t - t0, second, 1e-9, 'source start/stop');
  }
  const noise = rec.nodes.find((n) => name[n.id] === 'n');
  assert.equal(noise.loop, true);
}

function assertNoise(buffer, sampleRate) {
  assert.deepEqual([buffer.channels, buffer.length, buffer.rate], [1, 2 * sampleRate, sampleRate]);
  // Independent uniform samples in [-1, 1): mean 0, standard deviation 1/sqrt(3).
  assert.ok(buffer.min >= -1 && buffer.max < 1 && buffer.min < -0.999 && buffer.max > 0.999, JSON.stringify(buffer));
  near(buffer.mean, 0, 0.01, 'noise mean');
  near(buffer.sd, 1 / Math.sqrt(3), 0.01, 'noise spread');
}

for (const row of [
  { name: 'AudioContext at 48 kHz', ctor: 'AudioContext', sampleRate: 48000, t0: 0.25 },
  { name: 'only webkitAudioContext, at 44.1 kHz', ctor: 'webkitAudioContext', sampleRate: 44100, t0: 1.5 },
  { name: 'reduced motion', ctor: 'AudioContext', sampleRate: 48000, t0: 0, reducedMotion: true },
]) {
  test(`graph and schedule: ${row.name}`, async () => {
    const arg = { ctor: row.ctor, state: 'running', t0: row.t0, sampleRate: row.sampleRate };
    const { context, page, errors } = await openIntro(browser, server, { reducedMotion: row.reducedMotion, initScript: { fn: installRecorder, arg } });
    try {
      const rec = await page.evaluate(readRecording);
      assertSchedule(rec, row.t0);
      assertNoise(rec.nodes.find((n) => n.buffer).buffer, row.sampleRate);
      assert.deepEqual([rec.added, rec.resumes], [[], 0], 'a running context needs no gesture handler');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

for (const [first, second] of [['pointer', 'key'], ['key', 'pointer']]) {
  test(`suspended context resumes once, on the first gesture (${first} first)`, async () => {
    const arg = { ctor: 'AudioContext', state: 'suspended', t0: 0, sampleRate: 48000 };
    const { context, page } = await openIntro(browser, server, { initScript: { fn: installRecorder, arg } });
    const gesture = { pointer: () => page.mouse.click(300, 300), key: () => page.keyboard.press('a') };
    const read = () => page.evaluate(() => { const r = window.__audio; return [r.resumes, [...r.added].sort(), [...r.removed].sort()]; });
    try {
      assert.deepEqual(await read(), [0, ['keydown', 'pointerdown'], []]);
      await gesture[first]();
      assert.deepEqual(await read(), [1, ['keydown', 'pointerdown'], ['keydown', 'pointerdown']]);
      await gesture[second]();
      await gesture[first]();
      assert.deepEqual((await read())[0], 1);
    } finally {
      await context.close();
    }
  });
}

// Left open, a context renders silence for as long as the page lives; it closes once, after the last source ends.
test('the context closes once its last source has ended', async () => {
  const arg = { ctor: 'AudioContext', state: 'running', t0: 0, sampleRate: 48000 };
  const { context, page, errors } = await openIntro(browser, server, { initScript: { fn: installRecorder, arg } });
  try {
    const endOne = (index) => page.evaluate((i) => {
      const sources = window.__audio.nodes.filter((n) => n.id.startsWith('source') || n.id.startsWith('oscillator'));
      sources[i].onended?.({ type: 'ended' });
      return [sources.length, window.__audio.closes];
    }, index);
    assert.deepEqual(await endOne(0), [3, 0]);
    assert.deepEqual(await endOne(2), [3, 0]);
    assert.deepEqual(await endOne(1), [3, 1]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

for (const row of [
  { name: 'no audio context at all', arg: { ctor: null }, present: 'undefined' },
  { name: 'a node that cannot be made', arg: { ctor: 'AudioContext', state: 'running', t0: 0, sampleRate: 48000, failOn: 'biquad' }, present: 'function' },
]) {
  test(`${row.name}: silent, no error, scene and hand-off unchanged`, async () => {
    const { context, page, errors } = await openIntro(browser, server, { clock: true, initScript: { fn: installRecorder, arg: row.arg } });
    try {
      const rec = await page.evaluate(() => ({ present: typeof AudioContext, starts: window.__audio.starts.length, animations: document.getAnimations().length }));
      assert.deepEqual(rec, { present: row.present, starts: 0, animations: 4 });
      await expectHandOffAt(page, server);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

// The real thing: the page's own script renders into an offline context of 7 s, read in windows of 20 ms.
test('rendered sound: silent before 2.0 s, loudest near 4.6 s, silent from 5.6 s', async () => {
  const offline = () => {
    window.AudioContext = class extends OfflineAudioContext {
      constructor() {
        super(1, 7 * 48000, 48000);
        window.__offline = this;
      }
    };
  };
  const { context, page, errors } = await openIntro(browser, server, { initScript: { fn: offline } });
  try {
    const rms = await page.evaluate(async () => {
      const data = (await window.__offline.startRendering()).getChannelData(0);
      const win = 960;
      const out = [];
      for (let i = 0; i + win <= data.length; i += win) {
        let s = 0, peak = 0;
        for (let j = i; j < i + win; j++) { s += data[j] * data[j]; peak = Math.max(peak, Math.abs(data[j])); }
        out.push([(i + win / 2) / 48000, Math.sqrt(s / win), peak]);
      }
      return out;
    });
    const peakOf = (from, to) => Math.max(...rms.filter(([t]) => t >= from && t < to).map(([, , p]) => p));
    assert.equal(peakOf(0, 2.0), 0);
    assert.ok(peakOf(5.61, 7) < 1e-3, `after 5.6 s: ${peakOf(5.61, 7)}`);
    const loudest = rms.reduce((a, b) => (b[1] > a[1] ? b : a));
    near(loudest[0], 4.6, 0.1, 'time of the loudest window');
    assert.ok(loudest[1] > 0.1, `peak RMS ${loudest[1]}`);
    const at = (t) => rms.find(([c]) => Math.abs(c - t) < 0.011)[1];
    assert.ok(at(2.5) < at(3.5) && at(3.5) < at(4.2), 'the level rises on the approach');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
