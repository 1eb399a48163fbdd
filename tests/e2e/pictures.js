// Pictures for the editor's browser tests, made at test time instead of
// kept as files: drawn on a canvas and encoded by the browser, or (GIF,
// which the browser cannot encode) written here; and the size and pixels
// of a stored picture, read back by loading it in the page.
'use strict';
const zlib = require('node:zlib');

// A picture drawn on a canvas in a page of its own, encoded by the browser
// as `type`; resolves its bytes. Kinds: 'quads' (red, green, blue and
// yellow quarters), 'half' (the left half transparent, the right half red),
// 'noise' (random pixels, so that the file is heavy), 'plain' (#3060c0).
async function drawn(browser, kind, width, height, type, quality) {
  const p = await browser.newPage();
  try {
    const url = await p.evaluate(
      async ({ kind, width, height, type, quality }) => {
        const c = document.createElement('canvas');
        c.width = width;
        c.height = height;
        const g = c.getContext('2d');
        const fill = (colour, x, y, w, h) => {
          g.fillStyle = colour;
          g.fillRect(x, y, w, h);
        };
        const w2 = width / 2;
        const h2 = height / 2;
        if (kind === 'quads') {
          fill('#cc0000', 0, 0, w2, h2);
          fill('#00aa00', w2, 0, w2, h2);
          fill('#0000cc', 0, h2, w2, h2);
          fill('#eeee00', w2, h2, w2, h2);
        } else if (kind === 'half') {
          fill('#cc0000', w2, 0, w2, height);
        } else if (kind === 'noise') {
          const d = g.createImageData(width, height);
          for (let i = 0; i < d.data.length; i += 4) {
            d.data[i] = (Math.random() * 64) | 0;
            d.data[i + 1] = 100 + ((Math.random() * 64) | 0);
            d.data[i + 2] = 150 + ((Math.random() * 64) | 0);
            d.data[i + 3] = 255;
          }
          g.putImageData(d, 0, 0);
        } else {
          fill('#3060c0', 0, 0, width, height);
        }
        const blob = await new Promise((r) => c.toBlob(r, type, quality));
        if (blob.type !== type) throw new Error(`the browser made ${blob.type}, not ${type}`);
        return new Promise((r) => {
          const f = new FileReader();
          f.onload = () => r(f.result);
          f.readAsDataURL(blob);
        });
      },
      { kind, width, height, type, quality },
    );
    return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
  } finally {
    await p.close();
  }
}

// The colours of the quarters of 'quads' and of the stripes of gif().
const QUADS = [
  [204, 0, 0],
  [0, 170, 0],
  [0, 0, 204],
  [238, 238, 0],
];
const PLAIN = [48, 96, 192];

const le16 = (n) => Buffer.from([n & 255, n >> 8]);

// A still GIF of four upright stripes in the colours of QUADS, from left
// to right. Its picture data sends a clear code before every 100 pixels,
// so that every code stays 9 bits wide and no code table is needed here.
function gif(width, height) {
  const palette = Buffer.alloc(768);
  QUADS.forEach((c, i) => palette.set(c, i * 3));
  const codes = [];
  for (let i = 0; i < width * height; i++) {
    if (i % 100 === 0) codes.push(256);
    codes.push(Math.floor(((i % width) * 4) / width));
  }
  codes.push(257);
  const packed = [];
  let acc = 0;
  let bits = 0;
  for (const code of codes) {
    acc |= code << bits;
    bits += 9;
    for (; bits >= 8; bits -= 8, acc >>= 8) packed.push(acc & 255);
  }
  if (bits) packed.push(acc & 255);
  const blocks = [];
  for (let i = 0; i < packed.length; i += 255) {
    const part = packed.slice(i, i + 255);
    blocks.push(Buffer.from([part.length]), Buffer.from(part));
  }
  return Buffer.concat([
    Buffer.from('GIF89a'),
    le16(width),
    le16(height),
    Buffer.from([0xf7, 0, 0]),
    palette,
    Buffer.from([0x2c]),
    le16(0),
    le16(0),
    le16(width),
    le16(height),
    Buffer.from([0, 8]),
    ...blocks,
    Buffer.from([0, 0x3b]),
  ]);
}

// The size of a stored picture and its colours at the given points, read
// by loading /media/<file> in a canvas of the page.
function pixels(page, file, points = []) {
  return page.evaluate(
    async ({ file, points }) => {
      const img = new Image();
      img.src = `/media/${file}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return {
        w: c.width,
        h: c.height,
        at: points.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3))),
      };
    },
    { file, points },
  );
}

// How many pixel values of the stored picture differ from those of
// `bytes` (a picture of `type`); -1 when the sizes differ.
function differences(page, file, bytes, type) {
  return page.evaluate(
    async ({ file, data }) => {
      const read = async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return g.getImageData(0, 0, c.width, c.height).data;
      };
      const a = await read(`/media/${file}`);
      const b = await read(data);
      if (a.length !== b.length) return -1;
      let n = 0;
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) n++;
      return n;
    },
    { file, data: `data:${type};base64,${bytes.toString('base64')}` },
  );
}

// Whether each colour value is within `by` of the wanted one.
const near = (got, want, by) => got.every((v, i) => Math.abs(v - want[i]) <= by);

// A JPEG with segments put right after its start marker.
function withSegments(jpeg, segments) {
  return Buffer.concat([jpeg.subarray(0, 2), ...segments, jpeg.subarray(2)]);
}

function segment(marker, body) {
  const length = body.length + 2;
  return Buffer.concat([Buffer.from([0xff, marker, length >> 8, length & 255]), body]);
}

// The camera's Exif segment holding only the orientation (1 upright, 3
// upside down, 6 to be turned a quarter clockwise, 8 a quarter
// anticlockwise), in a big-endian TIFF block with one entry.
function orientation(o) {
  const tiff = [0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0];
  return segment(
    0xe1,
    Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), Buffer.from(tiff), Buffer.alloc(4)]),
  );
}

// A comment segment of `bytes` bytes in all (at most 65,537).
const comment = (bytes) => segment(0xfe, Buffer.alloc(bytes - 4, 'x'));

// A grey PNG of width x height, every pixel 128, made here: its rows are
// alike, so that even a picture of a hundred million pixels packs small.
function greyPng(width, height) {
  const crc = (bytes) => {
    let c = ~0;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  const row = Buffer.alloc(width + 1, 128);
  row[0] = 0;
  const deflate = zlib.createDeflate({ level: 9 });
  const packed = [];
  deflate.on('data', (d) => packed.push(d));
  return new Promise((resolve, reject) => {
    deflate.on('error', reject);
    deflate.on('end', () =>
      resolve(
        Buffer.concat([
          Buffer.from('89504e470d0a1a0a', 'hex'),
          chunk('IHDR', header),
          chunk('IDAT', Buffer.concat(packed)),
          chunk('IEND', Buffer.alloc(0)),
        ]),
      ),
    );
    (function write(y) {
      for (; y < height; y++) {
        if (!deflate.write(row)) return deflate.once('drain', () => write(y + 1));
      }
      deflate.end();
    })(0);
  });
}

// The kind of picture the bytes begin with.
function kindOf(bytes) {
  if (bytes.subarray(0, 3).equals(Buffer.from([0xff, 0xd8, 0xff]))) return 'jpeg';
  if (bytes.subarray(0, 8).equals(Buffer.from('89504e470d0a1a0a', 'hex'))) return 'png';
  if (bytes.subarray(0, 6).toString('latin1') === 'GIF89a') return 'gif';
  return 'other';
}

module.exports = {
  drawn,
  gif,
  greyPng,
  withSegments,
  orientation,
  comment,
  pixels,
  differences,
  near,
  kindOf,
  QUADS,
  PLAIN,
};
