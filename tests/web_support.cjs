// What the browser tests (web_e2e.cjs, web_engines.cjs) share: the headless
// host's run of the keys a page is given, a page's address, and the page's
// canvas compared with the headless host's picture.
'use strict';
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// The headless host's run of `keys` (the programs in `nativeBin`, the
// screenshot made in `scratch`): its exit code and its final screen as a
// PNG (base64).
function headlessRun(nativeBin, scratch, program, keys, ...options) {
  const shot = path.join(scratch, `${program}-${Math.random().toString(36).slice(2)}.png`);
  const run = spawnSync(path.join(nativeBin, program), ['--headless', '--keys', keys, '--screenshot', shot, ...options]);
  if (!fs.existsSync(shot)) throw new Error(`${program} --keys ${JSON.stringify(keys)} wrote no screenshot: ${run.stderr}`);
  const png = fs.readFileSync(shot).toString('base64');
  fs.rmSync(shot);
  return { code: run.status, png };
}

// A program's page in `folder`, opened from disk.
function pageAddress(folder, program, query = '') {
  return 'file://' + path.join(folder, `${program}.html`) + (query ? '?' + query : '');
}

// Run in the page (each engine's evaluate sends it there whole): the canvas
// against a PNG decoded by the same browser, the sizes and the number of
// pixels whose colour differs.
async function pictureComparison(png) {
  const image = new Image();
  image.src = 'data:image/png;base64,' + png;
  await image.decode();
  const reference = document.createElement('canvas');
  reference.width = image.naturalWidth;
  reference.height = image.naturalHeight;
  const referenceContext = reference.getContext('2d');
  referenceContext.drawImage(image, 0, 0);
  const screen = document.getElementById('screen');
  const result = { expected: [reference.width, reference.height], canvas: [screen.width, screen.height], differing: 0 };
  if (screen.width !== reference.width || screen.height !== reference.height) return result;
  const want = referenceContext.getImageData(0, 0, reference.width, reference.height).data;
  const got = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
  for (let i = 0; i < want.length; i += 4) {
    if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) result.differing++;
  }
  return result;
}

module.exports = { headlessRun, pageAddress, pictureComparison };
