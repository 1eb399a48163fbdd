// The editor's pictures and pages in the real program and chromium: files
// chosen several at once and stored as the screen needs them (large
// pictures scaled down, PNG kept PNG, transparency on white, PDF and GIF
// untouched), the warning and its layout button, the limits of 40 entries
// and 25 MB, a batch with a failing file, deleting after a question with the
// board stored before the file goes, the fields of an entry, moving, and the
// screen showing the entries in turn. Pictures are drawn in the browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { session, board, shot, sectionsDrawn } = require('./screen-lib');
const { until } = require('./lib');
const {
  drawn,
  gif,
  greyPng,
  withSegments,
  orientation,
  comment,
  pixels,
  differences,
  near: nearBy,
  kindOf,
  QUADS,
  PLAIN,
} = require('./pictures');

// A Wednesday in Jerusalem; the page clock is held there.
const AT = '2025-06-18T10:00:00+03:00';
const HIDDEN_TOAST = 'נוסף. כדי שיופיע על המסך, צריך לבחור לאזור אחד "תמונות ודפים".';
const TO_LEFT = '🧩 לשים בצד שמאל';
const WITH_MEDIA = { r: 'pray', c: 'slides', l: 'media' };

let s;
let mediaDir;
test.before(async () => {
  s = await session();
  mediaDir = path.join(s.h.home, '.config', 'Pardelo', 'media');
  const r = await s.app.api('/api/accept', { method: 'POST', body: '{}' });
  assert.equal(r.status, 200);
});
test.after(async () => {
  await s.close();
});

const stored = async () => JSON.parse((await s.app.api('/api/state')).body).data;
const onDisk = (file) => fs.existsSync(path.join(mediaDir, file));
const bytesOf = (file) => fs.readFileSync(path.join(mediaDir, file));

// Opens the editor on the held clock and waits until its sections take
// edits. `log` lists the calls to the service in order: '>' for a request
// sent, '<' for its reply, with the path and, for the board and deletions,
// the body sent.
async function editor({ width = 1600, height = 1000 } = {}) {
  const o = await s.open({ query: '', wait: null, at: AT, width, height });
  o.log = [];
  o.page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (!p.startsWith('/api/')) return;
    const body = p === '/api/data' || p === '/api/mediadel' ? r.postDataJSON() : null;
    o.log.push({ at: '>', p, body });
  });
  o.page.on('response', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/api/')) o.log.push({ at: '<', p });
  });
  await sectionsDrawn(o.page);
  return o;
}

const sent = (o, p) => o.log.filter((e) => e.at === '>' && e.p === p);

// Lets the debounced store go out and waits until the header says that
// everything is stored.
async function settle(page) {
  await page.clock.runFor(500);
  await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
}

// Picks files through the section's chooser and waits for the batch to end
// with its message.
async function choose(page, files) {
  await page.evaluate(() => {
    document.getElementById('toast').hidden = true;
  });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#addMedia')]);
  assert.ok(chooser.isMultiple());
  await chooser.setFiles(files);
  await page.waitForFunction(
    () => document.getElementById('busy').hidden && !document.getElementById('toast').hidden,
  );
}

const toast = (page) =>
  page.evaluate(() => ({
    text: document.getElementById('toastText').textContent,
    bad: document.getElementById('toast').classList.contains('bad'),
    buttons: Array.from(document.querySelectorAll('#toastBtns button'), (b) => b.textContent),
  }));

const picture = (kind, width, height, type, quality) =>
  drawn(s.browser, kind, width, height, type, quality);

function near(got, want, by, what) {
  assert.ok(
    nearBy(got, want, by),
    `${what}: ${JSON.stringify(got)} is not near ${JSON.stringify(want)}`,
  );
}

test('one choice of several files: each stored as the screen needs it, and the warning with its layout button', async () => {
  await s.save(board());
  const photo = await picture('quads', 4000, 3000, 'image/jpeg', 0.92);
  const heavy = await picture('noise', 1000, 800, 'image/png');
  assert.ok(heavy.length > 1500000 && heavy.length < 3000000, `${heavy.length} bytes`);
  const clear = await picture('half', 2400, 1600, 'image/webp', 0.9);
  const pdf = await s.pdf('לוח שיעורים');
  const stripes = gif(240, 160);
  const { page, context, errors } = await editor();
  try {
    assert.equal(await page.isHidden('#mWarn'), true);
    await choose(page, [
      { name: 'חתונה.jpg', mimeType: 'image/jpeg', buffer: photo },
      { name: 'noise.png', mimeType: 'image/png', buffer: heavy },
      { name: 'clear.webp', mimeType: 'image/webp', buffer: clear },
      { name: 'לוח.שיעורים.pdf', mimeType: 'application/pdf', buffer: pdf },
      { name: 'stripes.gif', mimeType: 'image/gif', buffer: stripes },
    ]);
    // No zone of the layout shows pictures: the warning, and the toast
    // offers to put them on the left.
    assert.deepEqual(await toast(page), { text: HIDDEN_TOAST, bad: false, buttons: [TO_LEFT] });
    assert.equal(await page.isVisible('#mWarn'), true);
    await settle(page);
    const media = (await stored()).media;
    assert.deepEqual(
      media.map((m) => [m.name, m.pdf, path.extname(m.file), m.on, m.secs, m.days]),
      [
        ['חתונה', false, '.jpg', true, 0, '0123456'],
        ['noise', false, '.png', true, 0, '0123456'],
        ['clear', false, '.jpg', true, 0, '0123456'],
        ['לוח.שיעורים', true, '.pdf', true, 0, '0123456'],
        ['stripes', false, '.gif', true, 0, '0123456'],
      ],
    );
    const [jpg, png, webp, page4, still] = media.map((m) => m.file);

    // The photo, scaled to 1920 on its longer side, its quarters in place.
    assert.equal(kindOf(bytesOf(jpg)), 'jpeg');
    const big = await pixels(page, jpg, [
      [480, 360],
      [1440, 360],
      [480, 1080],
      [1440, 1080],
    ]);
    assert.deepEqual([big.w, big.h], [1920, 1440]);
    QUADS.forEach((want, i) => near(big.at[i], want, 24, `photo quarter ${i}`));

    // The heavy PNG, redrawn at its own size as a PNG, every pixel kept.
    assert.equal(kindOf(bytesOf(png)), 'png');
    assert.deepEqual(await pixels(page, png).then((p) => [p.w, p.h]), [1000, 800]);
    assert.equal(await differences(page, png, heavy, 'image/png'), 0);

    // The transparent WebP, as a JPEG: white where it was clear.
    assert.equal(kindOf(bytesOf(webp)), 'jpeg');
    const flat = await pixels(page, webp, [
      [480, 640],
      [1440, 640],
    ]);
    assert.deepEqual([flat.w, flat.h], [1920, 1280]);
    near(flat.at[0], [255, 255, 255], 8, 'the clear half');
    near(flat.at[1], QUADS[0], 24, 'the red half');

    // The PDF and the GIF as they were chosen.
    assert.ok(bytesOf(page4).equals(pdf), 'the PDF as chosen');
    assert.ok(bytesOf(still).equals(stripes), 'the GIF as chosen');

    // Each entry shows its stored file, a PDF its sign.
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll('#media .thumb img')).every(
        (i) => i.complete && i.naturalWidth > 0,
      ),
    );
    assert.deepEqual(
      await page.$$eval('#media .md', (mds) =>
        mds.map((md) => {
          const img = md.querySelector('.thumb img');
          return img ? img.getAttribute('src') : md.querySelector('.thumb').textContent;
        }),
      ),
      [`/media/${jpg}`, `/media/${png}`, `/media/${webp}`, '📄', `/media/${still}`],
    );

    // The toast's button: pictures on the left, the other zones kept.
    await page.click(`#toastBtns button:text-is("${TO_LEFT}")`);
    await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
    assert.deepEqual((await stored()).settings.layout, WITH_MEDIA);
    assert.equal(await page.isHidden('#mWarn'), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the warning button opens the layout in the settings', async () => {
  const file = await s.upload('image/png', await picture('plain', 40, 30, 'image/png'));
  await s.save(board({ media: [{ file, name: 'אחת' }] }));
  const { page, context } = await editor();
  try {
    assert.equal(await page.isVisible('#mWarn'), true);
    await page.click('#mLayout');
    assert.equal(await page.isVisible('#setDlg'), true);
    await page.selectOption('#sLayR', 'media');
    await page.click('#sSave');
    assert.equal(await page.isHidden('#mWarn'), true);
    await settle(page);
    assert.deepEqual((await stored()).settings.layout, { r: 'media', c: 'slides', l: 'zmanim' });
  } finally {
    await context.close();
  }
});

test('pictures long on one side keep a pixel on the other; small light ones go as they are', async () => {
  await s.save(board({ settings: { layout: WITH_MEDIA } }));
  const cases = [
    { name: 'tall', w: 1, h: 5000, type: 'image/png', want: [1, 1920, 'png'] },
    { name: 'wide', w: 5000, h: 1, type: 'image/png', want: [1920, 1, 'png'] },
    { name: 'thin jpeg', w: 3, h: 4000, type: 'image/jpeg', want: [1, 1920, 'jpeg'] },
    { name: 'small png', w: 300, h: 200, type: 'image/png', want: [300, 200, 'png'], same: true },
    {
      name: 'small jpeg',
      w: 640,
      h: 480,
      type: 'image/jpeg',
      want: [640, 480, 'jpeg'],
      same: true,
    },
  ];
  for (const c of cases) c.bytes = await picture('plain', c.w, c.h, c.type, 0.9);
  const { page, context } = await editor();
  try {
    await choose(
      page,
      cases.map((c) => ({
        name: `${c.name}.${c.type.slice(6)}`,
        mimeType: c.type,
        buffer: c.bytes,
      })),
    );
    assert.deepEqual(await toast(page), { text: 'נוסף ✓', bad: false, buttons: [] });
    await settle(page);
    const media = (await stored()).media;
    assert.deepEqual(
      media.map((m) => m.name),
      cases.map((c) => c.name),
    );
    for (const [i, c] of cases.entries()) {
      const file = media[i].file;
      const got = await pixels(page, file, [[0, 0]]);
      assert.deepEqual([got.w, got.h, kindOf(bytesOf(file))], c.want, c.name);
      near(got.at[0], PLAIN, 12, c.name);
      if (c.same) assert.ok(bytesOf(file).equals(c.bytes), `${c.name}: the bytes as chosen`);
    }
  } finally {
    await context.close();
  }
});

test('photos are stored upright as their camera says, whatever comes before the picture in the file', async () => {
  await s.save(board({ settings: { layout: WITH_MEDIA } }));
  // The quarters red, green, blue and yellow from the top left, read
  // clockwise as turned; a wide 4000 x 2000 photo goes to 1920 x 960, or
  // 960 x 1920 when turned a quarter.
  const [red, green, blue, yellow] = QUADS;
  const photo = await picture('quads', 4000, 2000, 'image/jpeg', 0.9);
  const cases = [
    {
      name: 'upright',
      head: [orientation(1)],
      size: [1920, 960],
      corners: [red, green, yellow, blue],
    },
    {
      name: 'upside down',
      head: [orientation(3)],
      size: [1920, 960],
      corners: [yellow, blue, red, green],
    },
    {
      name: 'a quarter clockwise',
      head: [orientation(6)],
      size: [960, 1920],
      corners: [blue, red, green, yellow],
    },
    {
      name: 'a quarter anticlockwise',
      head: [orientation(8)],
      size: [960, 1920],
      corners: [green, yellow, blue, red],
    },
    // Five long comments (320 KB) before the picture's size, then the turn.
    {
      name: 'a long head',
      head: [
        comment(65537),
        comment(65537),
        comment(65537),
        comment(65537),
        comment(65537),
        orientation(6),
      ],
      size: [960, 1920],
      corners: [blue, red, green, yellow],
    },
  ];
  const { page, context } = await editor();
  try {
    await choose(
      page,
      cases.map((c) => ({
        name: `${c.name}.jpg`,
        mimeType: 'image/jpeg',
        buffer: withSegments(photo, c.head),
      })),
    );
    assert.deepEqual(await toast(page), { text: 'נוסף ✓', bad: false, buttons: [] });
    await settle(page);
    const media = (await stored()).media;
    assert.deepEqual(
      media.map((m) => m.name),
      cases.map((c) => c.name),
    );
    for (const [i, c] of cases.entries()) {
      const [w, h] = c.size;
      // Clockwise from the top left, a quarter of the way in from each side.
      const points = [
        [w / 4, h / 4],
        [(3 * w) / 4, h / 4],
        [(3 * w) / 4, (3 * h) / 4],
        [w / 4, (3 * h) / 4],
      ];
      const got = await pixels(page, media[i].file, points);
      assert.deepEqual([got.w, got.h, kindOf(bytesOf(media[i].file))], [w, h, 'jpeg'], c.name);
      c.corners.forEach((want, k) => near(got.at[k], want, 24, `${c.name}, corner ${k}`));
    }
  } finally {
    await context.close();
  }
});

test('a picture of more than a hundred million pixels is refused before it is decoded', async () => {
  await s.save(board({ settings: { layout: WITH_MEDIA } }));
  // A sound grey PNG of 10,050 x 10,000 pixels, which packs to 120 KB.
  const huge = await greyPng(10050, 10000);
  const o = await editor();
  try {
    await choose(o.page, [{ name: 'ענק.png', mimeType: 'image/png', buffer: huge }]);
    assert.deepEqual(await toast(o.page), { text: 'התמונה לא תקינה', bad: true, buttons: [] });
    assert.equal(sent(o, '/api/mediaput').length, 0);
    assert.deepEqual(o.errors, []);
  } finally {
    await o.context.close();
  }
});

test('near the limit of 40 only the first chosen files are added and the user is told; at 40 nothing opens', async () => {
  const file = await s.upload('image/png', await picture('plain', 40, 30, 'image/png'));
  const small = await picture('plain', 60, 40, 'image/png');
  const cases = [
    {
      present: 38,
      chosen: ['א', 'ב', 'ג', 'ד', 'ה'],
      text: 'נוספו 2 קבצים. אפשר עד 40 תמונות ודפים. 3 קבצים לא נוספו.',
    },
    {
      present: 39,
      chosen: ['א', 'ב'],
      text: 'נוסף קובץ אחד. אפשר עד 40 תמונות ודפים. קובץ אחד לא נוסף.',
    },
  ];
  for (const c of cases) {
    const present = Array.from({ length: c.present }, (_, i) => ({ file, name: `קיים ${i + 1}` }));
    await s.save(board({ settings: { layout: WITH_MEDIA }, media: present }));
    const o = await editor();
    const { page, context } = o;
    try {
      await choose(
        page,
        c.chosen.map((n) => ({ name: `${n}.png`, mimeType: 'image/png', buffer: small })),
      );
      assert.deepEqual(await toast(page), { text: c.text, bad: true, buttons: [] });
      const room = 40 - c.present;
      assert.equal(sent(o, '/api/mediaput').length, room);
      await settle(page);
      const media = (await stored()).media;
      assert.equal(media.length, 40);
      assert.deepEqual(
        media.slice(c.present).map((m) => m.name),
        c.chosen.slice(0, room),
      );
      assert.equal(await page.locator('#media .md').count(), 40);

      // Full: the button says so and opens no chooser.
      let opened = false;
      page.on('filechooser', () => {
        opened = true;
      });
      await page.click('#addMedia');
      assert.deepEqual(await toast(page), {
        text: 'אפשר עד 40 תמונות ודפים.',
        bad: true,
        buttons: [],
      });
      await page.evaluate(() => null);
      assert.equal(opened, false);
    } finally {
      await context.close();
    }
  }
});

test('a file over 25 MB is refused with its name; one of 25 MB is stored', async () => {
  const dir = path.join(s.h.dir, 'large');
  fs.mkdirSync(dir, { recursive: true });
  const cases = [
    { bytes: 25000001, name: 'הרצאה גדולה.pdf', refused: 'הקובץ הרצאה גדולה.pdf גדול מ-25MB' },
    { bytes: 25000000, name: 'ספר.pdf' },
  ];
  for (const c of cases) {
    await s.save(board({ settings: { layout: WITH_MEDIA } }));
    const file = path.join(dir, c.name);
    const content = Buffer.alloc(c.bytes, 0x20);
    content.write('%PDF-1.4\n');
    fs.writeFileSync(file, content);
    const o = await editor();
    try {
      await choose(o.page, [file]);
      await settle(o.page);
      const media = (await stored()).media;
      if (c.refused) {
        assert.deepEqual(await toast(o.page), { text: c.refused, bad: true, buttons: [] });
        assert.equal(sent(o, '/api/mediaput').length, 0);
        assert.deepEqual(media, []);
      } else {
        assert.deepEqual(await toast(o.page), { text: 'נוסף ✓', bad: false, buttons: [] });
        assert.equal(media.length, 1);
        assert.equal(media[0].pdf, true);
        assert.ok(bytesOf(media[0].file).equals(content), c.name);
      }
    } finally {
      await o.context.close();
      fs.rmSync(file);
    }
  }
});

test('a batch where a file fails tells of the failure, keeps what came before and stops', async () => {
  const good = await picture('plain', 60, 40, 'image/png');
  const svg = Buffer.from(
    '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="red"/></svg>',
  );
  const broken = Buffer.from('this is not a picture at all');
  const pic = (name, buffer = good, mimeType = 'image/png') => ({ name, mimeType, buffer });
  const cases = [
    {
      name: 'a broken picture after a good one',
      files: [pic('ראשונה.png'), pic('שבורה.jpg', broken, 'image/jpeg'), pic('אחרונה.png')],
      text: 'התמונה לא תקינה (קובץ אחד שלפניו נוסף.)',
      added: ['ראשונה'],
      puts: 1,
    },
    {
      name: 'a type the service refuses after two good ones',
      files: [
        pic('אחת.png'),
        pic('שתיים.png'),
        pic('ציור.svg', svg, 'image/svg+xml'),
        pic('ארבע.png'),
      ],
      text: 'אפשר להוסיף תמונות (JPG, PNG) או קובץ PDF (2 קבצים שלפניו נוספו.)',
      added: ['אחת', 'שתיים'],
      puts: 3,
    },
    {
      name: 'a broken picture first',
      files: [pic('שבורה.png', broken), pic('טובה.png')],
      text: 'התמונה לא תקינה',
      added: [],
      puts: 0,
    },
    {
      name: 'a broken picture in a batch that also goes past the limit',
      present: 38,
      files: [pic('ראשונה.png'), pic('שבורה.png', broken), pic('שלישית.png'), pic('רביעית.png')],
      text: 'התמונה לא תקינה (קובץ אחד שלפניו נוסף.) אפשר עד 40 תמונות ודפים. 2 קבצים לא נוספו.',
      added: ['ראשונה'],
      puts: 1,
    },
  ];
  const file = await s.upload('image/png', await picture('plain', 40, 30, 'image/png'));
  for (const c of cases) {
    const present = Array.from({ length: c.present || 0 }, (_, i) => ({
      file,
      name: `קיים ${i + 1}`,
    }));
    await s.save(board({ settings: { layout: WITH_MEDIA }, media: present }));
    const o = await editor();
    try {
      await choose(o.page, c.files);
      assert.deepEqual(await toast(o.page), { text: c.text, bad: true, buttons: [] }, c.name);
      assert.equal(sent(o, '/api/mediaput').length, c.puts, c.name);
      await settle(o.page);
      assert.deepEqual(
        (await stored()).media.slice(present.length).map((m) => m.name),
        c.added,
        c.name,
      );
    } finally {
      await o.context.close();
    }
  }
});

test('deleting asks first; the board is stored before the file goes, and a file still named stays', async () => {
  const png = await picture('plain', 40, 30, 'image/png');
  const shared = await s.upload('image/png', png);
  const logo = await s.upload('image/png', png);
  const own = await s.upload('image/png', png);
  const pdf = await s.upload('application/pdf', await s.pdf('דף'));
  await s.save(
    board({
      settings: { layout: WITH_MEDIA, logo },
      media: [
        { id: 'a', file: shared, name: 'ראשונה' },
        { id: 'b', file: pdf, name: 'דף' },
        { id: 'c', file: own, name: 'שלישית' },
        { id: 'd', file: shared, name: 'עוד אחת' },
        { id: 'e', file: logo, name: 'הלוגו' },
      ],
    }),
  );
  const o = await editor();
  const { page, context, errors } = o;
  const names = async () => (await stored()).media.map((m) => m.id).join('');
  const remove = async (name) => {
    await page.click(`#media .md:has(input[data-f="name"][value="${name}"]) [data-rm]`);
    await page.waitForSelector('#askDlg', { state: 'visible' });
    return page.evaluate(() => ({
      title: document.getElementById('askTitle').textContent,
      text: document.getElementById('askText').textContent,
      yes: document.getElementById('askYes').textContent,
    }));
  };
  try {
    // The question names a page or a picture; cancelling keeps everything.
    for (const [name, title] of [
      ['דף', 'למחוק את הדף?'],
      ['ראשונה', 'למחוק את התמונה?'],
    ]) {
      assert.deepEqual(await remove(name), {
        title,
        text: 'הקובץ יימחק מהתוכנה ולא יופיע יותר על המסך.',
        yes: 'מחיקה',
      });
      await page.click('#askDlg .foot [data-close]');
      assert.equal(await page.isHidden('#askDlg'), true);
    }
    await page.clock.runFor(500);
    assert.equal(await page.locator('#media .md').count(), 5);
    assert.deepEqual(sent(o, '/api/data'), []);
    assert.ok(onDisk(pdf) && onDisk(shared));

    // Confirming: the store is held; meanwhile the file stays and is not
    // asked to go. Once the board without the entry is stored, it goes.
    let release;
    const held = new Promise((r) => {
      release = r;
    });
    await page.route(
      '**/api/data',
      async (route) => {
        await held;
        await route.continue();
      },
      { times: 1 },
    );
    await remove('שלישית');
    const storing = page.waitForRequest((r) => r.url().endsWith('/api/data'));
    await page.click('#askYes');
    await storing;
    assert.deepEqual(
      await page.$$eval('#media input[data-f="name"]', (i) => i.map((x) => x.value)),
      ['ראשונה', 'דף', 'עוד אחת', 'הלוגו'],
    );
    await page.evaluate(() => null);
    assert.deepEqual(sent(o, '/api/mediadel'), []);
    assert.ok(onDisk(own));
    release();
    const answered = () => o.log.some((e) => e.at === '<' && e.p === '/api/mediadel');
    assert.ok(await until(answered));
    assert.equal(onDisk(own), false);
    const calls = o.log.filter((e) => e.p === '/api/data' || e.p === '/api/mediadel');
    assert.deepEqual(
      calls.map((e) => e.at + e.p),
      ['>/api/data', '</api/data', '>/api/mediadel', '</api/mediadel'],
    );
    assert.deepEqual(
      calls[0].body.media.map((m) => m.id),
      ['a', 'b', 'd', 'e'],
    );
    assert.deepEqual(calls[2].body, { file: own });
    assert.equal(await names(), 'abde');

    // A file another entry or the logo still names stays; the last entry
    // of a file takes it along. The deletions asked for are only those.
    for (const name of ['ראשונה', 'הלוגו', 'דף']) {
      await remove(name);
      await page.click('#askYes');
      await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
    }
    assert.ok(await until(() => !onDisk(pdf)));
    assert.equal(await names(), 'd');
    assert.deepEqual(
      sent(o, '/api/mediadel').map((e) => e.body.file),
      [own, pdf],
    );
    assert.ok(onDisk(shared) && onDisk(logo));
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The fields of the first entry, as drawn.
const fields = (page) =>
  page.$eval('#media .md', (md) => {
    const v = (f) => md.querySelector(`[data-f="${f}"]`);
    return {
      name: v('name').value,
      secs: v('secs').value,
      from: v('from').value,
      to: v('to').value,
      on: v('on').checked,
      off: md.classList.contains('off'),
      days: Array.from(md.querySelectorAll('[data-day]:checked'), (b) => b.dataset.day).join(''),
      t1: v('t1').value,
      t2: v('t2').value,
    };
  });

test("an entry's name, seconds, dates, shown box and schedule are stored and drawn again", async () => {
  const file = await s.upload('image/png', await picture('plain', 40, 30, 'image/png'));
  await s.save(board({ settings: { layout: WITH_MEDIA }, media: [{ id: 'm1', file, name: '' }] }));
  let o = await editor();
  try {
    const { page } = o;
    const md = page.locator('#media .md').first();
    const first = async () => (await stored()).media[0];
    await md.locator('[data-f="name"]').fill('הזמנה לבר מצווה');
    // The seconds: empty is the general seconds of the settings (0).
    for (const [typed, want] of [
      ['25', 25],
      ['', 0],
      ['700', 600],
      ['8', 8],
    ]) {
      await md.locator('[data-f="secs"]').fill(typed);
      await settle(page);
      assert.equal((await first()).secs, want, `seconds "${typed}"`);
    }
    await md.locator('[data-f="from"]').fill('2025-06-01');
    await md.locator('[data-f="to"]').fill('2025-06-30');
    await md.locator('[data-f="on"]').uncheck();
    assert.equal(await md.evaluate((el) => el.classList.contains('off')), true);
    await md.locator('[data-day="6"]').uncheck();
    await md.locator('[data-day="0"]').uncheck();
    await md.locator('[data-f="t1"]').fill('1800');
    await md.locator('[data-f="t2"]').fill('22:30');
    await md.locator('[data-f="t2"]').press('Tab');
    await settle(page);
    const want = {
      id: 'm1',
      file,
      name: 'הזמנה לבר מצווה',
      pdf: false,
      on: false,
      from: '2025-06-01',
      to: '2025-06-30',
      days: '12345',
      t1: '18:00',
      t2: '22:30',
      secs: 8,
    };
    assert.deepEqual(await first(), want);
    await o.context.close();

    // Opened again, the entry shows what was stored.
    o = await editor();
    assert.deepEqual(await fields(o.page), {
      name: 'הזמנה לבר מצווה',
      secs: '8',
      from: '2025-06-01',
      to: '2025-06-30',
      on: false,
      off: true,
      days: '12345',
      t1: '18:00',
      t2: '22:30',
    });
  } finally {
    await o.context.close();
  }
});

test('▲ and ▼ reorder the entries; then the screen shows the pictures and pages in turn', async () => {
  const one = await s.upload('image/png', await s.picture('אחת'));
  const two = await s.upload('image/png', await s.picture('שתיים', { from: '#6b1530' }));
  const pdf = await s.upload('application/pdf', await s.pdf('לוח שיעורים'));
  const hidden = await s.upload('image/png', await picture('plain', 40, 30, 'image/png'));
  await s.save(
    board({
      settings: { layout: WITH_MEDIA, mediaSecs: 7 },
      media: [
        { file: one, name: 'אחת', secs: 4 },
        { file: pdf, name: 'דף' },
        { file: two, name: 'שתיים', secs: 5 },
        { file: hidden, name: 'מוסתרת', on: false },
      ],
    }),
  );
  const o = await editor();
  const { page } = o;
  const order = () => page.$$eval('#media input[data-f="name"]', (i) => i.map((x) => x.value));
  const button = (name, b) =>
    page.locator(`#media .md:has(input[data-f="name"][value="${name}"]) [${b}]`);
  try {
    // The first entry has no ▲ and the last no ▼.
    const hiddenButtons = await page.$$eval('#media .md', (mds) =>
      mds.map((md) =>
        ['[data-up]', '[data-down]'].map(
          (b) => getComputedStyle(md.querySelector(b)).visibility === 'hidden',
        ),
      ),
    );
    assert.deepEqual(hiddenButtons, [
      [true, false],
      [false, false],
      [false, false],
      [false, true],
    ]);
    // The focus follows the entry moved: on the arrow pressed, or on the
    // other one when the entry reached the end where that arrow is hidden
    // (so that pressing again does not move another entry).
    const steps = [
      ['שתיים', 'data-up', ['אחת', 'שתיים', 'דף', 'מוסתרת'], 'data-up'],
      ['שתיים', 'data-up', ['שתיים', 'אחת', 'דף', 'מוסתרת'], 'data-down'],
      ['אחת', 'data-down', ['שתיים', 'דף', 'אחת', 'מוסתרת'], 'data-down'],
      ['אחת', 'data-down', ['שתיים', 'דף', 'מוסתרת', 'אחת'], 'data-up'],
      ['מוסתרת', 'data-up', ['שתיים', 'מוסתרת', 'דף', 'אחת'], 'data-up'],
      ['דף', 'data-up', ['שתיים', 'דף', 'מוסתרת', 'אחת'], 'data-up'],
    ];
    for (const [name, b, want, focused] of steps) {
      await button(name, b).click();
      assert.deepEqual(await order(), want, `${b} on ${name}`);
      assert.deepEqual(
        await page.evaluate(() => {
          const el = document.activeElement;
          const name = el.closest('.md').querySelector('[data-f="name"]').value;
          return [name, el.hasAttribute('data-up') ? 'data-up' : 'data-down'];
        }),
        [name, focused],
        `the focus after ${b} on ${name}`,
      );
    }
    await settle(page);
    assert.deepEqual(
      (await stored()).media.map((m) => m.name),
      ['שתיים', 'דף', 'מוסתרת', 'אחת'],
    );
  } finally {
    await o.context.close();
  }

  // The screen: the entries shown, in the editor's order, each for its own
  // seconds or the general ones; the page in its viewer.
  const screen = await s.open({ at: AT });
  try {
    const sp = screen.page;
    const current = () =>
      sp.$$eval('#sMed .s-pic', (p) => p.findIndex((e) => e.classList.contains('on')));
    assert.deepEqual(
      await sp.$$eval('#sMed .s-pic', (p) =>
        p.map((e) => (e.classList.contains('s-pdf') ? 'pdf' : e.firstChild.getAttribute('src'))),
      ),
      [`/media/${two}`, 'pdf', `/media/${one}`],
    );
    await sp.waitForSelector('#sMed .s-pdf iframe', { state: 'attached' });
    const steps = [
      [4900, 0],
      [200, 1],
      [6700, 1],
      [200, 2],
      [3800, 2],
      [200, 0],
    ];
    for (const [ms, want] of steps) {
      await sp.clock.runFor(ms);
      assert.equal(await current(), want, `after ${ms} ms`);
    }
    assert.deepEqual(screen.errors, []);
  } finally {
    await screen.context.close();
  }
});

test('screenshots: the pictures section at 1600 and 700 pixels wide', async () => {
  const files = [
    await s.upload('image/png', await s.picture('הזמנה')),
    await s.upload('application/pdf', await s.pdf('לוח שיעורים')),
    await s.upload('image/png', await s.picture('שבת שלום', { width: 900, height: 1400 })),
  ];
  await s.save(
    board({
      media: [
        { file: files[0], name: 'הזמנה לבר מצווה של יוסף', secs: 20, t1: '18:00', t2: '22:00' },
        { file: files[1], name: 'לוח השיעורים', from: '2025-06-01', to: '2025-06-30' },
        { file: files[2], name: '', on: false, days: '012345' },
      ],
    }),
  );
  for (const width of [1600, 700]) {
    const { page, context } = await editor({ width, height: 1000 });
    try {
      await page.waitForFunction(() =>
        Array.from(document.querySelectorAll('#media .thumb img')).every(
          (i) => i.complete && i.naturalWidth > 0,
        ),
      );
      await page.evaluate(() => {
        const box = document.getElementById('media').closest('section');
        window.scrollTo(0, box.getBoundingClientRect().top + window.scrollY - 90);
      });
      await shot(page, `editor-media-${width}`);
    } finally {
      await context.close();
    }
  }
});
