import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, near, openIntro, seek, startServer } from './harness.mjs';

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

async function withIntro(options, body) {
  const intro = await openIntro(browser, server, options);
  try {
    await body(intro.page);
    assert.deepEqual(intro.errors, []);
  } finally {
    await intro.context.close();
  }
}

test('document structure, texts and images', () =>
  withIntro({}, async (page) => {
    const shape = await page.evaluate(() => {
      const describe = (node) =>
        node.nodeType === Node.TEXT_NODE
          ? node.data.trim()
          : [node.localName + [...node.classList].map((c) => '.' + c).join(''), ...[...node.childNodes].map(describe).filter((x) => x !== '')];
      const image = (img) => ({ alt: img.getAttribute('alt'), size: [img.naturalWidth, img.naturalHeight], png: img.src.startsWith('data:image/png;base64,') });
      return {
        lang: document.documentElement.lang,
        charset: document.querySelector('meta').getAttribute('charset'),
        title: document.title,
        head: [...document.head.children].map((e) => e.localName),
        body: [...document.body.children].map(describe),
        moto: image(document.querySelector('.cena > img.moto')),
        logo: image(document.querySelector('.rev > img')),
      };
    });
    assert.deepEqual(shape, {
      lang: 'pt-BR',
      charset: 'utf-8',
      title: 'Zunivela Zodozu',
      head: ['meta', 'title', 'style', 'script', 'script'],
      body: [
        ['div.cena', ['img.moto'], ['div.frase',
          ['div.olho', 'O app do entregador'],
          ['h1', 'Feito para luva,', ['br'], 'capacete e moto ligada.'],
          ['div.sub', 'O tempo não se perde andando. Perde-se nos últimos cinquenta metros.']]],
        ['div.rev', ['img']],
      ],
      moto: { alt: '', size: [1100, 806], png: true },
      logo: { alt: 'Zunivela', size: [1200, 674], png: true },
    });
  }));

test('the scripts leave no globals behind', () =>
  withIntro({}, async (page) => {
    const globals = () => Object.getOwnPropertyNames(window).sort();
    const intro = await page.evaluate(globals);
    await page.goto(`${server.origin}/inicio`);
    const plain = await page.evaluate(globals);
    assert.deepEqual(intro.filter((name) => !plain.includes(name)), []);
  }));

test('four animations run once for 7.6 s with fill forwards', () =>
  withIntro({}, async (page) => {
    const animations = await page.evaluate(() =>
      document.getAnimations().map((a) => {
        const t = a.effect.getComputedTiming();
        return [a.animationName, a.effect.target.className || a.effect.target.localName, t.duration, t.delay, t.iterations, t.fill, getComputedStyle(a.effect.target).animationTimingFunction];
      }).sort());
    assert.deepEqual(animations, [
      ['frase', 'frase', 7600, 0, 1, 'forwards', 'ease'],
      ['logo', 'img', 7600, 0, 1, 'forwards', 'cubic-bezier(0.2, 0.8, 0.2, 1)'],
      ['moto', 'moto', 7600, 0, 1, 'forwards', 'cubic-bezier(0.25, 0.1, 0.25, 1)'],
      ['rev', 'rev', 7600, 0, 1, 'forwards', 'ease'],
    ]);
  }));

for (const [width, olho, h1, sub] of [[900, 11.7, 48.6, 16.2], [1280, 14, 62, 21]]) {
  test(`sizes at ${width} px: texts ${olho}/${h1}/${sub} px, motorbike 266 px, logo 155 px`, () =>
    withIntro({ width }, async (page) => {
      await seek(page, 3);
      const sizes = await page.evaluate(() => {
        const css = (sel, prop) => parseFloat(getComputedStyle(document.querySelector(sel))[prop]);
        const frase = document.querySelector('.frase').getBoundingClientRect();
        return {
          olho: css('.olho', 'fontSize'), h1: css('h1', 'fontSize'), sub: css('.sub', 'fontSize'),
          moto: css('.moto', 'width'), logo: css('.rev img', 'width'),
          fraseCentre: (frase.top + frase.bottom) / 2 / innerHeight,
          motoTop: document.querySelector('.moto').getBoundingClientRect().top / innerHeight,
        };
      });
      near(sizes.olho, olho, 0.01, 'eyebrow');
      near(sizes.h1, h1, 0.01, 'headline');
      near(sizes.sub, sub, 0.01, 'sub-line');
      near(sizes.moto, 266, 0.01, 'motorbike width');
      near(sizes.logo, 155, 0.01, 'logo width');
      near(sizes.fraseCentre, 0.61, 0.002, 'headline block centre');
      near(sizes.motoTop, 0.08, 0.002, 'motorbike top');
    }));
}

// Scene states along the timeline. at: 'right' = the motorbike wholly beyond the right edge, 'centre' = centred, a
// number = share of the slide covered; 'mid' = strictly between the start and end values of that fade or zoom.
const SCENE = [
  { t: 0, frase: 0, shift: 10, moto: 0, at: 'right', rev: 0, logo: 0.82 },
  { t: 1.976, frase: 1, shift: 0, moto: 0, at: 'right', rev: 0, logo: 0.82 },
  { t: 2.204, frase: 1, shift: 0, moto: 1, at: 'right', rev: 0, logo: 0.82 },
  { t: 4.0, frase: 1, shift: 0, moto: 1, at: 0.92, rev: 0, logo: 0.82 },
  { t: 5.016, frase: 1, shift: 0, moto: 1, at: 'centre', scale: 1, rev: 0, logo: 0.82 },
  { t: 5.396, frase: 'mid', moto: 0, at: 'centre', scale: 2.6, rev: 'mid', logo: 'mid' },
  { t: 6.5, frase: 0, moto: 0, rev: 1, logo: 1 },
  { t: 9, frase: 0, moto: 0, rev: 1, logo: 1 },
];

for (const width of [900, 1280]) {
  test(`scene states at ${width} px`, () =>
    withIntro({ width }, async (page) => {
      for (const row of SCENE) {
        await seek(page, row.t);
        const s = await page.evaluate(() => {
          const style = (sel) => getComputedStyle(document.querySelector(sel));
          const matrix = (sel) => new DOMMatrixReadOnly(style(sel).transform === 'none' ? undefined : style(sel).transform);
          const moto = document.querySelector('.moto').getBoundingClientRect();
          return {
            frase: +style('.frase').opacity, shift: matrix('.frase').f,
            moto: +style('.moto').opacity, left: moto.left, centre: (moto.left + moto.right) / 2, scale: matrix('.moto').a,
            rev: +style('.rev').opacity, logo: matrix('.rev img').a, width: innerWidth,
          };
        });
        const what = (name) => `${name} at ${row.t} s`;
        const check = (name, actual, expected, from, to) =>
          expected === 'mid'
            ? assert.ok(actual > Math.min(from, to) + 1e-3 && actual < Math.max(from, to) - 1e-3, `${what(name)}: ${actual}`)
            : near(actual, expected, 1e-3, what(name));
        check('reveal opacity', s.rev, row.rev, 0, 1);
        check('logo scale', s.logo, row.logo, 0.82, 1);
        check('headline opacity', s.frase, row.frase, 1, 0);
        check('motorbike opacity', s.moto, row.moto, 0, 1);
        if (row.shift !== undefined) near(s.shift, row.shift, 1e-3, what('headline offset'));
        if (row.scale !== undefined) near(s.scale, row.scale, 1e-3, what('motorbike scale'));
        const start = s.width / 2 + 0.7 * s.width;
        if (row.at === 'right') assert.ok(s.left >= s.width, `${what('motorbike')} should lie beyond the right edge`);
        else if (row.at === 'centre') near(s.centre, s.width / 2, 0.5, what('motorbike centre'));
        else if (row.at !== undefined) near((start - s.centre) / (start - s.width / 2), row.at, 0.01, what('slide covered'));
      }
    }));
}

test('reduced motion: the orange field and the small logo from the first frame, nothing else', () =>
  withIntro({ reducedMotion: true }, async (page) => {
    const s = await page.evaluate(() => ({
      animations: document.getAnimations().length,
      rev: getComputedStyle(document.querySelector('.rev')).opacity,
      logo: getComputedStyle(document.querySelector('.rev img')).transform,
      moto: getComputedStyle(document.querySelector('.moto')).opacity,
      frase: getComputedStyle(document.querySelector('.frase')).opacity,
    }));
    assert.deepEqual(s, { animations: 0, rev: '1', logo: 'matrix(0.82, 0, 0, 0.82, 0, 0)', moto: '0', frase: '0' });
  }));
