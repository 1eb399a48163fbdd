// scripts/format-js, the repo's JavaScript layout, run on a small tree of its
// own: a copy of the script and of the formatter's settings, the repo's
// installed formatter, and files laid out well and badly in and outside the
// folders it looks after.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { ROOT } = require('./lib');

// Each file of the tree: what it holds, and what it holds once laid out
// (the same when it is laid out already or out of the script's reach).
const FILES = {
  // The page's scripts: double quotes, no trailing commas.
  'web/screen/a.js': [
    "var a = {x: 'y',}\nfunction f(a,b){return a+b}\n",
    'var a = { x: "y" };\nfunction f(a, b) {\n  return a + b;\n}\n',
  ],
  'web/b.js': ['var b = "laid out";\n'],
  // The end-to-end tests: single quotes, trailing commas.
  'tests/e2e/c.test.js': [
    'const c = "x"\nconst list = [\n  1,\n  2\n]\n',
    "const c = 'x';\nconst list = [1, 2];\n",
  ],
  'tests/web/d.test.js': ["const d = ['x' , 'y']\n", 'const d = ["x", "y"];\n'],
  'bench/e.js': ['let e=1\n', 'let e = 1;\n'],
  'scripts/f.js': ['const f = "f"\n', "const f = 'f';\n"],
  // Out of reach: what the build and the tests make, and other folders.
  'build/g.js': ['var   g = 1\n'],
  'test-output/h.js': ['var   h = 1\n'],
  'tools/i.js': ['var   i = 1\n'],
};
const BAD = Object.keys(FILES)
  .filter((f) => FILES[f].length === 2)
  .sort();

function tree() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'melvora-format-'));
  for (const name of ['.prettierrc.json', '.prettierignore', 'scripts/format-js']) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.copyFileSync(path.join(ROOT, name), path.join(dir, name));
  }
  fs.chmodSync(path.join(dir, 'scripts/format-js'), 0o755);
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(dir, 'node_modules'));
  for (const [name, [text]] of Object.entries(FILES)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

const run = (dir, ...args) =>
  spawnSync(path.join(dir, 'scripts/format-js'), args, { cwd: os.tmpdir(), encoding: 'utf8' });
const contents = (dir) =>
  Object.fromEntries(
    Object.keys(FILES).map((f) => [f, fs.readFileSync(path.join(dir, f), 'utf8')]),
  );
const listed = (out) => out.split('\n').filter(Boolean).sort();

test('format-js --check names the files not laid out and changes nothing', () => {
  const dir = tree();
  try {
    const r = run(dir, '--check');
    assert.equal(r.status, 1, r.stderr);
    assert.deepEqual(listed(r.stdout), BAD);
    assert.deepEqual(
      contents(dir),
      Object.fromEntries(Object.entries(FILES).map(([f, [text]]) => [f, text])),
    );
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("format-js lays out the files of its folders, each by its folder's settings, and then checks clean", () => {
  const dir = tree();
  try {
    const r = run(dir);
    assert.equal(r.status, 0, r.stderr);
    assert.deepEqual(listed(r.stdout), BAD);
    assert.deepEqual(
      contents(dir),
      Object.fromEntries(Object.entries(FILES).map(([f, texts]) => [f, texts.at(-1)])),
    );
    const again = run(dir, '--check');
    assert.deepEqual([again.status, again.stdout], [0, '']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('format-js refuses anything but --check', () => {
  const dir = tree();
  try {
    const r = run(dir, '--fix');
    assert.equal(r.status, 2);
    assert.match(r.stderr, /usage: scripts\/format-js \[--check\]/);
    assert.deepEqual(
      contents(dir),
      Object.fromEntries(Object.entries(FILES).map(([f, [text]]) => [f, text])),
    );
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
