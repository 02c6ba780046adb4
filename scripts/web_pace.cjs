// Measures the pace of the browser edition: a galton run of N balls typed
// ahead through the address, timed in the page from the moment the program
// starts to its end, against the N x 200 ms of Delays that the run makes;
// the same run typed on the keypad of an emulated phone, galton.html copied
// alone to a folder of its own, timed from the tap on Enter; then what a page
// costs while its program waits for a key.
//
//   node scripts/web_pace.cjs [BALLS] [PAGES_DIR]     (default 100, build-web/bin)
//
// Needs Debian's chromium and playwright-core (scripts/install-deps.sh --tests).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execSync } = require('child_process');
const { chromium, devices } = require(path.join(execSync('npm root -g').toString().trim(), 'playwright-core'));

const balls = Number(process.argv[2] || 100);
const pages = path.resolve(process.argv[3] || path.join(__dirname, '..', 'build-web', 'bin'));
const delayMsPerBall = 200;

// Notes in the page the moments at which it says the program runs and has
// ended, and at which the keypad's Enter is touched.
function markMoments() {
  window.paceMarks = {};
  new MutationObserver(() => {
    const state = document.body.dataset.state;
    if (!(state in window.paceMarks)) window.paceMarks[state] = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  document.addEventListener('click', (e) => {
    if (e.target.closest('[data-key="Enter"]')) window.paceMarks.Enter = performance.now();
  }, true);
}

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const report = (how, seconds) => {
    const expected = balls * delayMsPerBall / 1000;
    console.log(`galton, ${balls} balls ${how}: ${seconds.toFixed(3)} s in the page for ${expected.toFixed(1)} s ` +
                `of Delays (${((seconds / expected - 1) * 100).toFixed(2)} % over)`);
  };
  const untilEnded = (page) => page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                                                    { timeout: balls * delayMsPerBall * 2 + 30000, polling: 500 });

  const page = await browser.newPage();
  await page.addInitScript(markMoments);
  await page.goto('file://' + path.join(pages, 'galton.html') + '?keys=' + encodeURIComponent(balls + '\n'));
  await untilEnded(page);
  const typedAhead = await page.evaluate(() => window.paceMarks);
  report('typed ahead', (typedAhead.ended - typedAhead.running) / 1000);
  await page.close();

  const alone = fs.mkdtempSync(path.join(os.tmpdir(), 'galton-alone-'));
  fs.copyFileSync(path.join(pages, 'galton.html'), path.join(alone, 'galton.html'));
  const phone = await browser.newContext(devices['Pixel 7']);
  const touched = await phone.newPage();
  await touched.addInitScript(markMoments);
  await touched.goto('file://' + path.join(alone, 'galton.html'));
  await touched.waitForFunction(() => document.body.dataset.state === 'running');
  for (const key of [...String(balls), 'Enter']) await touched.locator(`#keypad [data-key="${key}"]`).tap();
  await untilEnded(touched);
  const tapped = await touched.evaluate(() => window.paceMarks);
  report('on a phone\'s keypad', (tapped.ended - tapped.Enter) / 1000);
  await phone.close();
  fs.rmSync(alone, { recursive: true });

  // What waiting costs: the page's main thread over 5 s while galton waits
  // for its number, and while hats polls for a key at its end.
  for (const [program, keys] of [['galton', ''], ['hats', 'x100\n3\n']]) {
    const waiting = await browser.newPage();
    await waiting.goto('file://' + path.join(pages, program + '.html') + '?speed=100&keys=' + encodeURIComponent(keys));
    await waiting.waitForTimeout(3000);
    const cdp = await waiting.context().newCDPSession(waiting);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await busy();
    await waiting.waitForTimeout(5000);
    const ms = (await busy() - before) * 1000;
    console.log(`${program} waiting for a key: ${ms.toFixed(1)} ms of the page's main thread in 5 s ` +
                `(${(ms / 50).toFixed(2)} % of one core)`);
    await waiting.close();
  }
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
