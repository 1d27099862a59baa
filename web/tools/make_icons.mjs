// The page's icons (favicon, home screen) drawn from the logo picture: its
// middle square, each icon pixel the mean of the picture's pixels under it.
//   node make_icons.mjs LOGO.BMP <out folder>
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { encodePng } from './png.mjs';

const [bmpPath, outDir] = process.argv.slice(2);
const bmp = readFileSync(bmpPath);
const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
if (bmp.readUInt16LE(28) !== 8 || width <= 0 || height <= 0) throw new Error(`${bmpPath}: not an 8-bit picture`);
const stride = (width + 3) & ~3;
const colour = (x, y) => {  // bottom-up rows, BGR table entries
  const e = 54 + 4 * bmp[offset + (height - 1 - y) * stride + x];
  return [bmp[e + 2], bmp[e + 1], bmp[e]];
};
const side = Math.min(width, height), left = Math.floor((width - side) / 2), top = Math.floor((height - side) / 2);

function icon(size) {
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      // The square's pixels whose middles fall in this icon pixel; at least the nearest one.
      const x0 = Math.floor((x * side) / size), x1 = Math.max(x0 + 1, Math.floor(((x + 1) * side) / size));
      const y0 = Math.floor((y * side) / size), y1 = Math.max(y0 + 1, Math.floor(((y + 1) * side) / size));
      const sum = [0, 0, 0];
      for (let sy = y0; sy < y1; ++sy)
        for (let sx = x0; sx < x1; ++sx) colour(left + sx, top + sy).forEach((v, i) => { sum[i] += v; });
      const n = (x1 - x0) * (y1 - y0), o = (y * size + x) * 4;
      rgba.set([Math.round(sum[0] / n), Math.round(sum[1] / n), Math.round(sum[2] / n), 255], o);
    }
  }
  return encodePng({ width: size, height: size, pixels: rgba }, { level: 9 });
}

for (const size of [32, 192, 512]) writeFileSync(join(outDir, `icon-${size}.png`), icon(size));
