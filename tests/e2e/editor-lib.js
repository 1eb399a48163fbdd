// Shared pieces of the editor's browser tests: the editor page opened on a
// held clock once its board has arrived, the 400 ms store let go and awaited,
// the board as the program holds it, rows and announcements by place, keys
// typed one at a time, the toast, and boards to start from.
'use strict';
const { board, sectionsDrawn } = require('./screen-lib');
const { until } = require('./lib');

// Wednesday of the week of Friday 20 June 2025 in Jerusalem: candle lighting
// 19:07, sunset on Friday and on Shabbat 19:47, the end of Shabbat 20:31.
const WED = '2025-06-18T10:00:00+03:00';
const FRI = '2025-06-20T10:00:00+03:00';

async function accept(s) {
  const r = await s.app.api('/api/accept', { method: 'POST', body: '{}' });
  if (r.status !== 200) throw new Error(`accept failed: ${r.status}`);
}

// Stores `doc` (when given) and opens the editor on a clock held at `at`,
// the terms accepted unless `terms` asks to see them; `init` runs in the page
// before its own scripts. Resolves once the sections took the board and drew
// it.
async function openEditor(
  s,
  { doc, at = WED, width = 1400, height = 900, terms = false, init } = {},
) {
  if (!terms) await accept(s);
  if (doc !== undefined) await s.save(doc);
  const o = await s.open({ query: '', wait: null, at, width, height, init });
  await sectionsDrawn(o.page);
  return o;
}

// The board the program holds now.
async function held(s) {
  return JSON.parse((await s.app.api('/api/state')).body).data;
}

// Lets the pending store go (the clock is held, so its 400 ms never pass by
// themselves), waits until the editor has nothing unsaved, and resolves the
// board the program holds.
async function stored(s, page) {
  await page.clock.runFor(450);
  await page.waitForFunction(() => !EdStore.unsaved());
  return held(s);
}

// A row of list k ('fri', 'shab', 'week') and an announcement, by index.
const row = (page, k, i) => page.locator(`#r_${k} .pr`).nth(i);
const slide = (page, i) => page.locator('#slides .sl').nth(i);
const field = (parent, f) => parent.locator(`[data-f="${f}"]`);

// Presses each key in turn; resolves the field's text after each.
async function keys(page, el, list) {
  const seen = [];
  for (const k of list) {
    await page.keyboard.press(k);
    seen.push(await el.inputValue());
  }
  return seen;
}

// Focuses a text field, selects its text, and types `list` over it key by
// key; resolves the texts seen after each key.
async function overtype(page, el, list) {
  await el.click();
  await page.keyboard.press('Control+A');
  return keys(page, el, list);
}

// The toast as shown: its text, whether it is the error kind, its buttons;
// null while it is hidden.
function toast(page) {
  return page.evaluate(() => {
    const el = document.getElementById('toast');
    if (el.hidden) return null;
    return {
      text: document.getElementById('toastText').textContent,
      bad: el.classList.contains('bad'),
      buttons: [...document.querySelectorAll('#toastBtns button')].map((b) => b.textContent),
    };
  });
}

async function hideToast(page) {
  await page.evaluate(() => {
    document.getElementById('toast').hidden = true;
  });
}

const fixed = (n, v, days) => (days === undefined ? { n, v } : { n, v, days });
const rel = (n, z, o, days) => {
  const r = { n, mode: 'rel', z, o };
  if (days !== undefined) r.days = days;
  return r;
};

// An announcement with an id of its own.
const note = (id, fields = {}) => ({ id, k: 'msg', title: `מודעה ${id}`, text: '', ...fields });

// A board of the given rows and announcements.
function boardOf({ fri = [], shab = [], week = [], slides = [], settings = {} } = {}) {
  return board({ rows: { fri, shab, week }, slides, settings });
}

// The names of a list's drawn rows, and of the board's.
const drawnNames = (page, k) =>
  page.$$eval(`#r_${k} .pr [data-f="n"]`, (els) => els.map((e) => e.value));

// Waits for a condition in node; throws with `what` when it never holds.
async function eventually(test, what, ms = 5000) {
  const v = await until(test, ms);
  if (!v) throw new Error(`never happened: ${what}`);
  return v;
}

module.exports = {
  FRI,
  openEditor,
  held,
  stored,
  row,
  slide,
  field,
  keys,
  overtype,
  toast,
  hideToast,
  fixed,
  rel,
  note,
  boardOf,
  drawnNames,
  eventually,
};
