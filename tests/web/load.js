// Loads page scripts from the repository into one fresh vm context, in the
// order given (as the build joins them into the page's core script), and
// returns that context's globals: load(['web/engine/cal.js', 'web/board/core.js']).
//
// Objects made inside the context have that context's prototypes, which
// assert.deepStrictEqual tells apart from the test's own; compare them through
// plain(), which copies a JSON-like value into this realm.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const root = path.join(__dirname, "..", "..");

function load(files = ["web/engine/cal.js"]) {
  const context = vm.createContext({});
  for (const file of files) {
    const code = fs.readFileSync(path.join(root, file), "utf8");
    vm.runInContext(code, context, { filename: file });
  }
  return context;
}

function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

module.exports = { load, plain, root };
