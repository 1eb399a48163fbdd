// A clock for the program under test that the test sets: libfaketime is
// preloaded and reads the moment from a file on every call, frozen there
// until the test writes another. Only the wall clock is faked; the monotonic
// clock (time-outs, the watchdog) and file times stay real.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

function faketimeLibrary() {
  for (const dir of fs.readdirSync('/usr/lib')) {
    for (const name of ['libfaketimeMT.so.1', 'libfaketime.so.1']) {
      const p = path.join('/usr/lib', dir, 'faketime', name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('libfaketime is missing: scripts/install-deps installs the faketime package');
}

// A clock in dir. tz is a POSIX zone without daylight saving, so no zone
// files are needed: "EST5" is five hours behind UTC, so that its midnight
// falls at 05:00 UTC and a local date differs from the UTC one for five hours.
function fakeClock(dir, { tz = 'EST5', at = '2025-01-01 12:00:00' } = {}) {
  const file = path.join(dir, 'clock');
  // "YYYY-MM-DD hh:mm:ss" in the zone tz. Written whole and renamed, so the
  // program never reads half a line.
  const set = (local) => {
    fs.writeFileSync(`${file}.part`, `${local}\n`);
    fs.renameSync(`${file}.part`, file);
  };
  set(at);
  return {
    set,
    env: {
      LD_PRELOAD: faketimeLibrary(),
      FAKETIME_TIMESTAMP_FILE: file,
      FAKETIME_NO_CACHE: '1',
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
      NO_FAKE_STAT: '1',
      TZ: tz,
    },
  };
}

// Why a fake clock cannot be had in this run, or false. A program built with
// the address checker hangs at start when libfaketime is preloaded into it
// (the two wrap the same clock calls), so the checked run says so.
function fakeClockUnavailable() {
  return process.env.MELVORA_NO_PRELOAD
    ? 'libfaketime cannot be preloaded into the checked build'
    : false;
}

module.exports = { fakeClock, fakeClockUnavailable, faketimeLibrary };
