// The editor's settings dialog in the real program and chromium: the first
// run opening it after the terms, the place list and the candle minutes
// that follow a chosen place, another place's coordinates, numbers emptied
// or out of range, the running line's speed, a content chosen for two
// zones, the study-hall button, what a save changes in the preview, the
// minutes box that keeps its room, the logo (picked, removed, a GIF, files
// refused), and what does and does not close the dialog.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { session, board, shot, sectionsDrawn } = require('./screen-lib');
const { drawn, gif, pixels, near, kindOf, QUADS } = require('./pictures');

// A Wednesday in Jerusalem; the page clock is held there.
const AT = '2025-06-18T10:00:00+03:00';
const SAVED = 'ההגדרות נשמרו.';
const NO_PLACE = 'צריך למלא קו רוחב וקו אורך.';

let s;
let mediaDir;
test.before(async () => {
  s = await session();
  mediaDir = path.join(s.h.home, '.config', 'Pardelo', 'media');
});
test.after(async () => {
  await s.close();
});

const stored = async () => JSON.parse((await s.app.api('/api/state')).body);
const settings = async () => (await stored()).data.settings;
const bytesOf = (file) => fs.readFileSync(path.join(mediaDir, file));

// Opens the editor on the held clock (the terms accepted first, unless
// `accept` is false) and waits until its sections take edits. `log` lists
// the paths of the requests to the service, in order.
async function editor({ width = 1600, height = 1000, accept = true } = {}) {
  if (accept)
    assert.equal((await s.app.api('/api/accept', { method: 'POST', body: '{}' })).status, 200);
  const o = await s.open({ query: '', wait: null, at: AT, width, height });
  o.log = [];
  o.page.on('request', (r) => {
    const p = new URL(r.url()).pathname;
    if (p.startsWith('/api/')) o.log.push(p);
  });
  await sectionsDrawn(o.page);
  return o;
}

const stores = (o) => o.log.filter((p) => p === '/api/data').length;

// Lets the debounced store go out and waits until the header says that
// everything is stored.
async function settle(page) {
  await page.clock.runFor(500);
  await page.waitForFunction(() => document.getElementById('saveState').className === 'saved');
}

async function openSettings(page) {
  await page.click('#setBtn');
  await page.waitForSelector('#setDlg', { state: 'visible' });
}

// Saves the dialog; it closes with its message, and the board is stored.
async function saveSettings(page) {
  await page.click('#sSave');
  assert.equal(await page.isHidden('#setDlg'), true);
  assert.deepEqual(await toast(page), { text: SAVED, bad: false });
  await settle(page);
}

const toast = (page) =>
  page.evaluate(() => ({
    text: document.getElementById('toast').hidden
      ? null
      : document.getElementById('toastText').textContent,
    bad: document.getElementById('toast').classList.contains('bad'),
  }));

const hideToast = (page) =>
  page.evaluate(() => {
    document.getElementById('toast').hidden = true;
  });

test('first run: the terms, then the settings dialog', async () => {
  // The session's home is new: no terms accepted, no board stored.
  assert.equal((await stored()).data, null);
  const { page, context, errors } = await editor({ accept: false });
  try {
    await page.waitForSelector('#about', { state: 'visible' });
    assert.equal(await page.isVisible('#firstRun'), true);
    assert.equal(await page.isHidden('#setDlg'), true);
    await page.check('#agree');
    await page.click('#startBtn');
    await page.waitForSelector('#setDlg', { state: 'visible' });
    assert.equal(await page.isHidden('#about'), true);
    // The dialog shows the new board's settings.
    assert.deepEqual(
      await page.evaluate(() => ['sShul', 'sCity', 'sCandle'].map((id) => Base.$(id).value)),
      ['בית הכנסת', 'jerusalem', '40'],
    );
    await page.fill('#sShul', 'אוהל יעקב');
    await saveSettings(page);
    const state = await stored();
    assert.equal(state.prefs.accepted, true);
    assert.equal(state.data.settings.shul, 'אוהל יעקב');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the place list: 24 places in Israel and 16 abroad in two groups, then another place', async () => {
  await s.save(board());
  const { page, context } = await editor();
  try {
    await openSettings(page);
    const parts = await page.$$eval('#sCity > *', (nodes) =>
      nodes.map((n) =>
        n.tagName === 'OPTGROUP'
          ? {
              group: n.label,
              options: Array.from(n.children, (o) => ({
                value: o.value,
                text: o.textContent,
                israel: Core.cityOf(o.value).israel,
              })),
            }
          : { value: n.value, text: n.textContent },
      ),
    );
    assert.equal(parts.length, 3);
    const [israel, abroad, other] = parts;
    assert.equal(israel.group, 'ארץ ישראל');
    assert.equal(israel.options.length, 24);
    assert.ok(israel.options.every((o) => o.israel));
    assert.deepEqual(israel.options[0], { value: 'jerusalem', text: 'ירושלים', israel: true });
    assert.equal(abroad.group, 'חוץ לארץ');
    assert.equal(abroad.options.length, 16);
    assert.ok(abroad.options.every((o) => !o.israel));
    assert.deepEqual(abroad.options[0], {
      value: 'brooklyn',
      text: 'ניו יורק (ברוקלין)',
      israel: false,
    });
    assert.deepEqual(other, { value: 'custom', text: '📍 מקום אחר (לפי קואורדינטות)' });
    const values = [...israel.options, ...abroad.options].map((o) => o.value);
    assert.equal(new Set(values).size, 40);
  } finally {
    await context.close();
  }
});

test('candle minutes follow the place the user chooses, and only then', async () => {
  await s.save(board({ settings: { city: 'haifa', candle: 22 } }));
  const { page, context } = await editor();
  try {
    await openSettings(page);
    // Opening shows the stored minutes, not the place's.
    assert.equal(await page.inputValue('#sCity'), 'haifa');
    assert.equal(await page.inputValue('#sCandle'), '22');
    const steps = [
      ['choose', 'jerusalem', '40'],
      ['choose', 'haifa', '30'],
      ['choose', 'london', '18'],
      ['type', '25', '25'],
      ['choose', 'bneibrak', '20'],
      ['type', '33', '33'],
      ['choose', 'custom', '33'],
      ['choose', 'melbourne', '18'],
      ['type', '12', '12'],
      ['choose', 'custom', '12'],
    ];
    for (const [act, value, want] of steps) {
      if (act === 'choose') await page.selectOption('#sCity', value);
      else await page.fill('#sCandle', value);
      assert.equal(await page.inputValue('#sCandle'), want, `${act} ${value}`);
      assert.equal(await page.isVisible('#custom'), value === 'custom', `${act} ${value}`);
    }
    await saveSettings(page);
    const got = await settings();
    assert.deepEqual([got.city, got.candle], ['custom', 12]);
  } finally {
    await context.close();
  }
});

test('another place needs both a latitude and a longitude', async () => {
  const before = { city: 'jerusalem', cname: '', lat: 31.778, lon: 35.235 };
  await s.save(board({ settings: before }));
  const o = await editor();
  const { page, context } = o;
  try {
    const fill = async (c) => {
      await openSettings(page);
      await page.selectOption('#sCity', 'custom');
      await page.fill('#sCname', 'גריניץ׳');
      await page.fill('#sLat', c.lat);
      await page.fill('#sLon', c.lon);
      await page.selectOption('#sTz', 'Europe/London');
      await page.uncheck('#sIsrael');
      await hideToast(page);
      await page.click('#sSave');
    };
    for (const c of [
      { lat: '', lon: '34.8' },
      { lat: '32.1', lon: '' },
      { lat: '', lon: '' },
    ]) {
      await fill(c);
      assert.deepEqual(await toast(page), { text: NO_PLACE, bad: true }, JSON.stringify(c));
      assert.equal(await page.isVisible('#setDlg'), true);
      assert.equal(await page.inputValue('#sCname'), 'גריניץ׳');
      await page.click('#setDlg .x');
      await page.clock.runFor(500);
    }
    assert.equal(stores(o), 0);
    const kept = await settings();
    assert.deepEqual(
      [kept.city, kept.cname, kept.lat, kept.lon],
      ['jerusalem', '', 31.778, 35.235],
    );

    // Zero is a number: a place on the meridian is stored.
    await fill({ lat: '51.48', lon: '0' });
    assert.equal(await page.isHidden('#setDlg'), true);
    await settle(page);
    const got = await settings();
    assert.deepEqual(
      [got.city, got.cname, got.lat, got.lon, got.tz, got.israel],
      ['custom', 'גריניץ׳', 51.48, 0, 'Europe/London', false],
    );
  } finally {
    await context.close();
  }
});

test('numbers emptied or out of range are clamped into their ranges', async () => {
  await s.save(board({ settings: { outMode: 'min', city: 'custom' } }));
  const { page, context } = await editor();
  const ids = ['sCandle', 'sOutMin', 'sSecs', 'sMedSecs', 'sLat', 'sLon'];
  const members = ['candle', 'outMin', 'secs', 'mediaSecs', 'lat', 'lon'];
  try {
    const rounds = [
      // Emptied: counted as 0, then clamped.
      { typed: ['', '', '', '', '1', '1'], want: [0, 15, 5, 3, 1, 1] },
      { typed: ['75', '200', '1', '1000', '80', '-200'], want: [60, 90, 5, 600, 66, -180] },
      { typed: ['-5', '10', '61', '2', '-70', '181'], want: [0, 15, 60, 3, -66, 180] },
      { typed: ['18', '50', '20', '45', '32.5', '-0.25'], want: [18, 50, 20, 45, 32.5, -0.25] },
    ];
    for (const r of rounds) {
      await openSettings(page);
      for (const [i, id] of ids.entries()) await page.fill(`#${id}`, r.typed[i]);
      await saveSettings(page);
      const got = await settings();
      assert.deepEqual(
        members.map((m) => got[m]),
        r.want,
        JSON.stringify(r.typed),
      );
      // Opened again, the dialog shows what was stored.
      await openSettings(page);
      assert.deepEqual(
        await page.evaluate((ids) => ids.map((id) => Base.$(id).value), ids),
        r.want.map(String),
      );
      await page.keyboard.press('Escape');
    }
  } finally {
    await context.close();
  }
});

test("the running line's speed opens on the nearest choice and is saved as it", async () => {
  const cases = [
    [50, '60', 'רגילה'],
    [20, '30', 'איטית'],
    [40, '30', 'איטית'],
    [41, '60', 'רגילה'],
    [89, '60', 'רגילה'],
    [90, '110', 'מהירה'],
    [200, '110', 'מהירה'],
  ];
  for (const [speed, value, text] of cases) {
    await s.save(board({ settings: { tickSpeed: speed } }));
    const { page, context } = await editor();
    try {
      await openSettings(page);
      assert.deepEqual(
        await page.$eval('#sSpeed', (el) => [el.value, el.selectedOptions[0].textContent]),
        [value, text],
        `stored ${speed}`,
      );
      await saveSettings(page);
      assert.equal((await settings()).tickSpeed, Number(value), `stored ${speed}`);
    } finally {
      await context.close();
    }
  }
});

test('a content chosen for two zones stays where the layout rule puts it', async () => {
  await s.save(board());
  const { page, context } = await editor();
  const zones = ['sLayR', 'sLayC', 'sLayL'];
  try {
    await openSettings(page);
    const options = await page.evaluate(
      (zones) => zones.map((id) => Array.from(Base.$(id).options, (o) => o.value).join(' ')),
      zones,
    );
    assert.deepEqual(options, [
      'pray zmanim slides media none',
      'pray zmanim slides media',
      'pray zmanim slides media none',
    ]);
    await page.keyboard.press('Escape');
    const cases = [
      // The middle wins over the right, the right over the left.
      { pick: ['slides', 'slides', 'zmanim'], want: ['none', 'slides', 'zmanim'] },
      { pick: ['media', 'pray', 'media'], want: ['media', 'pray', 'none'] },
      { pick: ['zmanim', 'media', 'media'], want: ['zmanim', 'media', 'none'] },
      { pick: ['pray', 'pray', 'pray'], want: ['none', 'pray', 'none'] },
      { pick: ['none', 'zmanim', 'none'], want: ['none', 'zmanim', 'none'] },
      { pick: ['media', 'slides', 'pray'], want: ['media', 'slides', 'pray'] },
    ];
    for (const c of cases) {
      await openSettings(page);
      for (const [i, id] of zones.entries()) await page.selectOption(`#${id}`, c.pick[i]);
      await saveSettings(page);
      const { r, c: centre, l } = (await settings()).layout;
      assert.deepEqual([r, centre, l], c.want, c.pick.join(' '));
      await openSettings(page);
      assert.deepEqual(
        await page.evaluate((zones) => zones.map((id) => Base.$(id).value), zones),
        c.want,
      );
      await page.keyboard.press('Escape');
    }
  } finally {
    await context.close();
  }
});

test('the study-hall button changes the form only: cancelled, nothing changes; saved, it is stored', async () => {
  const mine = { showPray: true, showShab: true, showZ: false, prayTitle: 'תפילות' };
  await s.save(board({ settings: mine }));
  const o = await editor();
  const { page, context } = o;
  const form = () =>
    page.evaluate(() => [
      Base.$('sShowPray').checked,
      Base.$('sShowShab').checked,
      Base.$('sShowZ').checked,
      Base.$('sPrayTitle').value,
    ]);
  const mineInForm = [true, true, false, 'תפילות'];
  try {
    const before = await settings();
    await openSettings(page);
    assert.deepEqual(await form(), mineInForm);
    await page.click('#sTT');
    assert.deepEqual(await form(), [false, false, true, '📚 סדר היום']);
    assert.deepEqual(await toast(page), {
      text: 'מסך בלי תפילות. אפשר גם לסמן "להראות את רשימת התפילות" ולרשום שם סדרים והפסקות. לוחצים שמירה.',
      bad: false,
    });
    await page.click('#setDlg .foot [data-close]');
    assert.equal(await page.isHidden('#setDlg'), true);
    await page.clock.runFor(500);
    assert.equal(stores(o), 0);
    assert.deepEqual(await settings(), before);
    await openSettings(page);
    assert.deepEqual(await form(), mineInForm);

    await page.click('#sTT');
    await saveSettings(page);
    const got = await settings();
    assert.deepEqual(
      [got.showPray, got.showShab, got.showZ, got.prayTitle],
      [false, false, true, '📚 סדר היום'],
    );
  } finally {
    await context.close();
  }
});

// What the preview frame shows: the name, the line under it, the prayer
// list's heading and the theme's main colour.
const preview = (page) =>
  page.evaluate(() => {
    const d = document.getElementById('pv').contentDocument;
    const screen = d && d.getElementById('screen');
    if (!screen || screen.hidden) return null;
    return {
      name: d.getElementById('sName').textContent,
      sub: d.getElementById('sSub2').textContent,
      title: d.getElementById('sPrayH').textContent,
      colour: screen.style.getPropertyValue('--a'),
    };
  });

test("a save changes the preview's names and colours", async () => {
  await s.save(board());
  const { page, context, errors } = await editor();
  const shows = async (want) => {
    await page.waitForFunction((want) => {
      const d = document.getElementById('pv').contentDocument;
      return d && d.getElementById('sName') && d.getElementById('sName').textContent === want;
    }, want.name);
    assert.deepEqual(await preview(page), want);
  };
  try {
    await shows({ name: 'בית הכנסת', sub: '', title: '🙏 תפילות היום', colour: '#0b1d49' });
    await openSettings(page);
    await page.fill('#sShul', '  היכל שלמה ');
    await page.fill('#sSub', 'רחוב הרצל 5 · נוסח ספרד');
    await page.fill('#sPrayTitle', 'זמני התפילות');
    await page.click('label.swatch[title="בורדו"]');
    await saveSettings(page);
    await shows({
      name: 'היכל שלמה',
      sub: 'רחוב הרצל 5 · נוסח ספרד',
      title: 'זמני התפילות',
      colour: '#6b1530',
    });
    const got = await settings();
    assert.deepEqual([got.shul, got.theme], ['היכל שלמה', 'wine']);

    // An emptied name is stored as the default one.
    await openSettings(page);
    assert.equal(await page.isChecked('input[name="theme"][value="wine"]'), true);
    await page.fill('#sShul', ' ');
    await page.click('label.swatch[title="ירוק"]');
    await saveSettings(page);
    await shows({
      name: 'בית הכנסת',
      sub: 'רחוב הרצל 5 · נוסח ספרד',
      title: 'זמני התפילות',
      colour: '#0f5a43',
    });
    assert.equal((await settings()).shul, 'בית הכנסת');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the minutes box shows only for minutes after sunset and keeps its room while hidden', async () => {
  await s.save(board({ settings: { outMode: 'deg', outMin: 40 } }));
  const { page, context } = await editor();
  const box = () =>
    page.evaluate(() => ({
      visibility: getComputedStyle(Base.$('outMinBox')).visibility,
      roomy: Base.$('outMinBox').offsetHeight > 40,
      next: Math.round(Base.$('sRt').getBoundingClientRect().top),
    }));
  try {
    await openSettings(page);
    const hidden = await box();
    assert.deepEqual([hidden.visibility, hidden.roomy], ['hidden', true]);
    await page.click('label:has(input[name="outMode"][value="min"])');
    assert.deepEqual(await box(), { ...hidden, visibility: 'visible' });
    await page.click('label:has(input[name="outMode"][value="deg"])');
    assert.deepEqual(await box(), hidden);
    await page.click('label:has(input[name="outMode"][value="min"])');
    await page.fill('#sOutMin', '55');
    await saveSettings(page);
    const got = await settings();
    assert.deepEqual([got.outMode, got.outMin], ['min', 55]);
    await openSettings(page);
    assert.equal((await box()).visibility, 'visible');
  } finally {
    await context.close();
  }
});

// Picks a logo through the dialog's chooser and waits until the busy layer
// is gone.
async function pickLogo(page, file) {
  await hideToast(page);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#sLogoPick')]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => document.getElementById('busy').hidden);
}

// The logo preview: the stored file it shows, or its text.
const logoShown = (page) =>
  page.$eval('#sLogoPv', (box) => {
    const img = box.querySelector('img');
    return img ? img.getAttribute('src').replace('/media/', '') : box.textContent;
  });

test('the logo: picked, removed then cancelled, removed, a GIF stored as PNG, and files refused', async () => {
  await s.save(board());
  const o = await editor();
  const { page, context, errors } = o;
  const png = await drawn(s.browser, 'quads', 200, 120, 'image/png');
  try {
    // Picked: shown at once, stored only with the dialog.
    await openSettings(page);
    assert.equal(await logoShown(page), 'אין');
    await pickLogo(page, { name: 'לוגו.png', mimeType: 'image/png', buffer: png });
    const first = await logoShown(page);
    assert.match(first, /^[0-9a-f]{20}\.png$/);
    assert.ok(bytesOf(first).equals(png));
    await page.clock.runFor(500);
    assert.equal(stores(o), 0);
    await saveSettings(page);
    assert.equal((await settings()).logo, first);

    // Removed, then cancelled: the stored logo stays.
    await openSettings(page);
    assert.equal(await logoShown(page), first);
    await page.click('#sLogoDel');
    assert.equal(await logoShown(page), 'אין');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#setDlg'), true);
    await openSettings(page);
    assert.equal(await logoShown(page), first);
    assert.equal((await settings()).logo, first);

    // A GIF is redrawn as a PNG, which the board keeps.
    await pickLogo(page, { name: 'סמל.gif', mimeType: 'image/gif', buffer: gif(240, 160) });
    const still = await logoShown(page);
    assert.match(still, /^[0-9a-f]{20}\.png$/);
    assert.equal(kindOf(bytesOf(still)), 'png');
    const got = await pixels(page, still, [
      [30, 80],
      [90, 80],
      [150, 80],
      [210, 80],
    ]);
    assert.deepEqual([got.w, got.h], [240, 160]);
    QUADS.forEach((want, i) => assert.ok(near(got.at[i], want, 2), `stripe ${i}: ${got.at[i]}`));

    // Refused files leave the logo chosen before.
    const puts = o.log.filter((p) => p === '/api/mediaput').length;
    const broken = Buffer.from('not a picture');
    for (const [file, message] of [
      [
        { name: 'דף.pdf', mimeType: 'application/pdf', buffer: await s.pdf('לוגו') },
        'הלוגו צריך להיות תמונה (JPG, PNG או WebP).',
      ],
      [{ name: 'שבור.png', mimeType: 'image/png', buffer: broken }, 'התמונה לא תקינה'],
      [{ name: 'שבור.gif', mimeType: 'image/gif', buffer: broken }, 'התמונה לא תקינה'],
    ]) {
      await pickLogo(page, file);
      assert.deepEqual(await toast(page), { text: message, bad: true }, file.name);
      assert.equal(await logoShown(page), still, file.name);
      assert.equal(await page.isVisible('#setDlg'), true);
    }
    assert.equal(o.log.filter((p) => p === '/api/mediaput').length, puts);
    await saveSettings(page);
    assert.equal((await settings()).logo, still);
    // The preview shows the logo beside the name.
    await page.waitForFunction((file) => {
      const d = document.getElementById('pv').contentDocument;
      const img = d && d.getElementById('sLogo');
      return img && !img.hidden && img.getAttribute('src') === `/media/${file}`;
    }, still);

    // Removed and saved: no logo.
    await openSettings(page);
    await page.click('#sLogoDel');
    await saveSettings(page);
    assert.equal((await settings()).logo, '');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('during the upload neither Escape nor a click outside closes the dialog, nor a drag out of a field', async () => {
  await s.save(board());
  const o = await editor();
  const { page, context } = o;
  const png = await drawn(s.browser, 'plain', 120, 120, 'image/png');
  const open = () => page.isVisible('#setDlg');
  try {
    await openSettings(page);
    await page.fill('#sShul', 'בית מדרש');
    let release;
    const held = new Promise((r) => {
      release = r;
    });
    await page.route(
      '**/api/mediaput',
      async (route) => {
        await held;
        await route.continue();
      },
      { times: 1 },
    );
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.click('#sLogoPick'),
    ]);
    const putting = page.waitForRequest((r) => r.url().endsWith('/api/mediaput'));
    await chooser.setFiles({ name: 'לוגו.png', mimeType: 'image/png', buffer: png });
    await putting;
    assert.equal(await page.isVisible('#busy'), true);
    assert.equal(await page.textContent('#busyText'), 'מעלים את הלוגו...');
    await page.keyboard.press('Escape');
    assert.equal(await open(), true);
    await page.mouse.click(8, 8);
    assert.equal(await open(), true);
    release();
    await page.waitForFunction(() => document.getElementById('busy').hidden);
    assert.equal(await open(), true);
    assert.match(await logoShown(page), /^[0-9a-f]{20}\.png$/);
    assert.equal(await page.inputValue('#sShul'), 'בית מדרש');

    // A drag that begins in a field and ends on the dim area keeps it.
    await page.locator('#sSub').scrollIntoViewIfNeeded();
    const field = await page.locator('#sSub').boundingBox();
    await page.mouse.move(field.x + field.width / 2, field.y + field.height / 2);
    await page.mouse.down();
    await page.mouse.move(8, 8, { steps: 5 });
    await page.mouse.up();
    assert.equal(await open(), true);
    assert.equal(await page.inputValue('#sShul'), 'בית מדרש');

    // A click that begins on the dim area cancels, as does Escape.
    await page.mouse.click(8, 8);
    assert.equal(await open(), false);
    await openSettings(page);
    await page.keyboard.press('Escape');
    assert.equal(await open(), false);
    await page.clock.runFor(500);
    assert.equal(stores(o), 0);
    assert.deepEqual(await settings(), board().settings);
  } finally {
    await context.close();
  }
});

test('screenshots: the settings dialog at 1600 and 700 pixels wide, scrolled from top to bottom', async () => {
  const logo = await s.upload('image/png', await drawn(s.browser, 'quads', 300, 300, 'image/png'));
  const cases = [
    { name: 'jerusalem', settings: { shul: 'היכל שלמה', sub: 'רחוב הרצל 5' } },
    {
      name: 'own-place',
      settings: {
        shul: 'בית הכנסת הגדול',
        city: 'custom',
        cname: 'גריניץ׳',
        lat: 51.48,
        lon: 0,
        tz: 'Europe/London',
        israel: false,
        outMode: 'min',
        rt: false,
        logo,
        theme: 'wine',
      },
    },
  ];
  for (const width of [1600, 700]) {
    for (const c of cases) {
      await s.save(board({ settings: c.settings }));
      const { page, context } = await editor({ width, height: 1000 });
      try {
        await openSettings(page);
        await page.waitForFunction(() =>
          Array.from(document.querySelectorAll('#setDlg img')).every(
            (i) => i.complete && i.naturalWidth > 0,
          ),
        );
        const stops = await page.$eval('#setDlg .dlg', (d) =>
          Math.ceil(d.scrollHeight / d.clientHeight),
        );
        for (let i = 0; i < stops; i++) {
          await page.$eval(
            '#setDlg .dlg',
            (d, i) => {
              d.scrollTop = i * (d.clientHeight - 80);
            },
            i,
          );
          await shot(page, `editor-settings-${width}-${c.name}-${i + 1}`);
        }
      } finally {
        await context.close();
      }
    }
  }
});
