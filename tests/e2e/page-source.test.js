// The page's scripts as the real program serves them and as the screen's
// folder keeps them: the helpers every object of the page shares are defined
// once, in Base, and the screen's scripts name their locals with words.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, PORT, makeHome, start, get } = require('./lib');

const SCREEN = path.join(ROOT, 'web', 'screen');

// The screen's scripts, in the order the page takes them.
function screenScripts() {
  return fs
    .readFileSync(path.join(SCREEN, 'scripts.txt'), 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line.endsWith('.js'));
}

// Every name a script declares: variables, functions, their parameters and
// caught errors.
function declaredNames(source) {
  const names = [];
  for (const m of source.matchAll(/\bvar\s+([\w$]+)/g)) names.push(m[1]);
  for (const m of source.matchAll(/\bfunction\b\s*([\w$]*)\s*\(([^)]*)\)/g)) {
    if (m[1]) names.push(m[1]);
    for (const param of m[2].split(',')) if (param.trim()) names.push(param.trim());
  }
  for (const m of source.matchAll(/\bcatch\s*\(\s*([\w$]+)/g)) names.push(m[1]);
  return names;
}

test('the element lookup, noop and the heartbeat are defined once in the page, in Base', async () => {
  const h = makeHome();
  const app = await start(h);
  try {
    const r = await get(PORT, '/?screen=1');
    assert.equal(r.status, 200);
    const base = fs.readFileSync(path.join(ROOT, 'web', 'base', 'base.js'), 'utf8');
    const pieces = [
      ['the element lookup', /function \$\(/g],
      ['noop', /function noop\(/g],
      ['the heartbeat', /"\/alive"/g],
    ];
    for (const [what, pattern] of pieces) {
      assert.equal(r.body.match(pattern)?.length, 1, `${what}: once in the page`);
      assert.equal(base.match(pattern)?.length, 1, `${what}: in Base`);
    }
  } finally {
    await app.stop();
    h.remove();
  }
});

test("the screen's scripts name their locals with words, not letters", () => {
  // Allowed: Base's element lookup and loop indexes.
  const allowed = new Set(['$', 'i', 'j']);
  const letters = [];
  for (const file of screenScripts()) {
    const source = fs.readFileSync(path.join(SCREEN, file), 'utf8');
    for (const name of declaredNames(source)) {
      if (name.length === 1 && !allowed.has(name)) letters.push(`${file}: ${name}`);
    }
  }
  assert.deepEqual(letters, []);
});
