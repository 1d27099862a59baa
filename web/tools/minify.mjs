// Minifies one of the site's scripts for the download (terser, Debian's
// node-terser): names inside shortened, comments and blanks dropped. An ES
// module keeps its exports; a plain script its globals.
//   node minify.mjs <in.js> <out.js> [module|script]
// Without terser the script is copied as it is, and the build says so.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const [input, output, kind = 'module'] = process.argv.slice(2);
const source = readFileSync(input, 'utf8');
let terser = null;
for (const from of [import.meta.url, 'file:///usr/share/nodejs/']) {
  try {
    terser = createRequire(from)('terser');
    break;
  } catch (e) { /* the next place */ }
}
if (!terser) {
  console.warn(`minify: no terser (Debian's node-terser); ${input} copied as it is`);
  writeFileSync(output, source);
} else {
  const r = await terser.minify(source, { module: kind === 'module', compress: { passes: 2 }, mangle: true,
                                          format: { comments: false } });
  writeFileSync(output, r.code);
}
