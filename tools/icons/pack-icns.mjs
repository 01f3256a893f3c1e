#!/usr/bin/env node
// Packs square PNG images into an Apple .icns container.
// Usage: node pack-icns.mjs <out.icns> <image.png>...
// Layout: "icns" + big-endian total length, then per image a four-character type, the
// big-endian entry length (8-byte entry header included) and the PNG bytes unchanged.
import { readFileSync, writeFileSync } from 'node:fs';

const TYPE_BY_SIZE = new Map([
  [16, 'icp4'],
  [32, 'icp5'],
  [64, 'icp6'],
  [128, 'ic07'],
  [256, 'ic08'],
  [512, 'ic09'],
  [1024, 'ic10'],
]);
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function pngSize(png, path) {
  if (png.length < 24 || !png.subarray(0, 8).equals(PNG_SIGNATURE) || png.toString('latin1', 12, 16) !== 'IHDR') {
    throw new Error(`${path}: not a PNG file`);
  }
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  if (width !== height) throw new Error(`${path}: ${width}x${height} is not square`);
  return width;
}

function entry(path) {
  const png = readFileSync(path);
  const size = pngSize(png, path);
  const type = TYPE_BY_SIZE.get(size);
  if (!type) throw new Error(`${path}: icns has no PNG entry for ${size}px`);
  const header = Buffer.alloc(8);
  header.write(type, 0, 'latin1');
  header.writeUInt32BE(8 + png.length, 4);
  return { type, bytes: Buffer.concat([header, png]) };
}

const [out, ...images] = process.argv.slice(2);
if (!out || images.length === 0) {
  console.error('usage: node pack-icns.mjs <out.icns> <image.png>...');
  process.exit(2);
}
const entries = images.map(entry);
const types = entries.map((e) => e.type);
if (new Set(types).size !== types.length) throw new Error(`duplicate icon sizes: ${types.join(' ')}`);

const body = Buffer.concat(entries.map((e) => e.bytes));
const header = Buffer.alloc(8);
header.write('icns', 0, 'latin1');
header.writeUInt32BE(8 + body.length, 4);
writeFileSync(out, Buffer.concat([header, body]));
console.log(`${out}: ${types.join(' ')}`);
