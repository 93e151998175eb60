// Shared set-up of the page tests: Debian's Chromium driven by playwright-core, and a local server that plays the
// service API origin, serving the intro page (with the hand-off pointed at itself) and stand-ins for the panel.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const PAGE_FILE = join(ROOT, 'dist', 'index.html');
export const DEFAULT_ORIGIN = 'https://api.zunivela.com.br';

export const HAND_OFF_MS = 6600;

// launch() starts Chromium on a fresh temporary profile of its own and removes it on close.
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

export function readPage() {
  return readFileSync(PAGE_FILE, 'utf8');
}

const STAND_INS = {
  '/zodozu/': '<!DOCTYPE html><title>painel</title><p>painel',
  '/inicio': '<!DOCTYPE html><title>inicio</title><p>inicio',
};

// Serves the intro at /index.html with the service origin replaced by the server's own, so that the hand-off lands on
// the panel stand-in. `requests` lists every path asked for, in order (the browser's own favicon probes left out).
export async function startServer() {
  const source = readPage();
  const requests = [];
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path === '/favicon.ico') return res.writeHead(204).end();
    requests.push(path);
    const body = path === '/index.html' ? source.replaceAll(DEFAULT_ORIGIN, origin) : STAND_INS[path];
    res.writeHead(body === undefined ? 404 : 200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(body ?? 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// A new context per test keeps init scripts, fake clocks and media emulation from leaking between tests.
export async function openIntro(browser, server, { width = 1280, height = 800, reducedMotion, initScript, clock } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, reducedMotion: reducedMotion ? 'reduce' : 'no-preference' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  if (initScript) await page.addInitScript(initScript.fn, initScript.arg);
  if (clock) {
    // Paused before the page exists, so the page's timers move only when a test runs the clock.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
  }
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => [...document.images].every((img) => img.complete));
  return { context, page, errors };
}

// Pauses every animation of the page at `seconds` into the scene.
export function seek(page, seconds) {
  return page.evaluate((ms) => {
    for (const a of document.getAnimations()) {
      a.pause();
      a.currentTime = ms;
    }
  }, seconds * 1000);
}

export function near(actual, expected, tolerance, what) {
  if (!(Math.abs(actual - expected) <= tolerance)) {
    throw new Error(`${what}: expected ${expected} ± ${tolerance}, got ${actual}`);
  }
}

// With the page's clock faked and paused (openIntro's `clock`): nothing leaves for the panel 1 ms before the hand-off, even given
// time to reach the server; at the hand-off the page is replaced by the panel.
export async function expectHandOffAt(page, server) {
  const panelRequests = () => server.requests.filter((path) => path === '/zodozu/').length;
  const before = panelRequests();
  await page.clock.runFor(HAND_OFF_MS - 1);
  await page.waitForTimeout(300);
  assert.equal(panelRequests(), before, 'the panel was asked for before the hand-off');
  assert.equal(new URL(page.url()).pathname, '/index.html');
  await Promise.all([page.waitForURL(`${server.origin}/zodozu/`), page.clock.runFor(1)]);
}
