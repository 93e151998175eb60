import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { DEFAULT_ORIGIN, expectHandOffAt, HAND_OFF_MS, launchBrowser, openIntro, readPage, startServer } from './harness.mjs';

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

test('the service origin appears once, in the panel address', () => {
  const page = readPage();
  assert.equal(page.split(DEFAULT_ORIGIN).length - 1, 1);
  assert.ok(page.includes(`location.replace("${DEFAULT_ORIGIN}/zodozu/")`));
});

// Gestures must neither hasten nor delay the hand-off, and reduced motion must not skip it.
for (const { name, reducedMotion, gestures } of [
  { name: 'plain' },
  { name: 'reduced motion', reducedMotion: true },
  { name: 'clicks and keys on the way', gestures: true },
]) {
  test(`hand-off at exactly ${HAND_OFF_MS} ms (${name})`, async () => {
    const { context, page } = await openIntro(browser, server, { reducedMotion, clock: true });
    try {
      if (gestures) {
        await page.mouse.click(400, 400);
        await page.keyboard.press('Escape');
        await page.keyboard.press('Enter');
      }
      await expectHandOffAt(page, server);
    } finally {
      await context.close();
    }
  });
}

test('real hand-off: no request before it, and going back skips the intro', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(`${server.origin}/inicio`);
    server.requests.length = 0;
    const started = Date.now();
    await page.goto(`${server.origin}/index.html`);
    const entries = await page.evaluate(() => history.length);
    await page.waitForURL(`${server.origin}/zodozu/`, { timeout: 20000 });
    assert.ok(Date.now() - started >= HAND_OFF_MS, 'the panel came before the timer');
    assert.deepEqual(server.requests, ['/index.html', '/zodozu/']);
    assert.equal(await page.evaluate(() => history.length), entries, 'the panel took a new history entry');
    await page.goBack();
    assert.equal(page.url(), `${server.origin}/inicio`);
  } finally {
    await context.close();
  }
});
