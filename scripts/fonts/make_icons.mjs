// Builds the icon face from the icon set's SVG bodies: each icon is wrapped in an SVG document
// with its own view box, turned into an SVG font and then into TrueType.
// Usage: node make_icons.mjs <output.ttf>
import { createRequire } from 'node:module';
import { Readable } from 'node:stream';
import { writeFileSync } from 'node:fs';
import { SVGIcons2SVGFontStream } from 'svgicons2svgfont';

const require = createRequire(import.meta.url);
const svg2ttf = require('svg2ttf');
const set = require('@iconify-json/icomoon-free/icons.json');

// Code point of each icon the program shows.
const kIcons = [
  [0xe90a, 'eyedropper'], [0xe91b, 'connection'], [0xe922, 'file-text'], [0xe924, 'file-empty'],
  [0xe92c, 'copy'], [0xe92d, 'paste'], [0xe92f, 'folder'], [0xe935, 'price-tag'], [0xe94e, 'clock'],
  [0xe965, 'undo'], [0xe966, 'redo'], [0xe98b, 'enlarge2'], [0xe98c, 'shrink2'], [0xe98f, 'lock'],
  [0xe9ad, 'bin2'], [0xe9bd, 'menu'], [0xe9cb, 'link'], [0xe9ce, 'eye'], [0xea10, 'checkmark'],
  [0xea13, 'enter'], [0xea14, 'exit'], [0xea1c, 'play3'], [0xea1d, 'pause2'], [0xea2f, 'infinite'],
  [0xea3c, 'arrow-right2'], [0xea3e, 'arrow-down2'], [0xea52, 'checkbox-checked'],
  [0xea53, 'checkbox-unchecked'], [0xea71, 'table2'],
];

const output = process.argv[2];
if (!output) {
  console.error('usage: node make_icons.mjs <output.ttf>');
  process.exit(2);
}

const chunks = [];
const fontStream = new SVGIcons2SVGFontStream({
  fontName: 'IcoMoonFree',
  fontHeight: 1024,
  descent: 64,
  log: () => {},
});
fontStream.on('data', (chunk) => chunks.push(Buffer.from(chunk)));
fontStream.on('error', (error) => {
  console.error(`icon font: ${error.message}`);
  process.exit(1);
});
fontStream.on('end', () => {
  const ttf = svg2ttf(Buffer.concat(chunks).toString('utf8'), {});
  writeFileSync(output, Buffer.from(ttf.buffer));
});

for (const [codePoint, name] of kIcons) {
  const icon = set.icons[name];
  if (!icon) {
    console.error(`icon font: the icon set has no "${name}"`);
    process.exit(1);
  }
  const width = icon.width ?? set.width ?? 16;
  const height = icon.height ?? set.height ?? 16;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" ` +
    `width="${width}" height="${height}">${icon.body}</svg>`;
  const glyph = Readable.from([svg]);
  glyph.metadata = { unicode: [String.fromCodePoint(codePoint)], name };
  fontStream.write(glyph);
}
fontStream.end();
