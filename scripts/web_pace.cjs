// Measures the pace of the browser edition: a galton run of N balls typed
// ahead through the address, timed in the page from the moment the program
// starts to its end, against the N x 200 ms of Delays that the run makes;
// then what a page costs while its program waits for a key.
//
//   node scripts/web_pace.cjs [BALLS] [PAGES_DIR]     (default 100, build-web/bin)
//
// Needs Debian's chromium and playwright-core (scripts/install-deps.sh).
'use strict';
const path = require('path');
const { execSync } = require('child_process');
const { chromium } = require(path.join(execSync('npm root -g').toString().trim(), 'playwright-core'));

const balls = Number(process.argv[2] || 100);
const pages = path.resolve(process.argv[3] || path.join(__dirname, '..', 'build-web', 'bin'));
const delayMsPerBall = 200;

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const page = await browser.newPage();
  // The moments at which the page says the program runs and has ended.
  await page.addInitScript(() => {
    window.paceMarks = {};
    new MutationObserver(() => {
      const state = document.body.dataset.state;
      if (!(state in window.paceMarks)) window.paceMarks[state] = performance.now();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  });
  const url = 'file://' + path.join(pages, 'galton.html') + '?keys=' + encodeURIComponent(balls + '\n');
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null,
                             { timeout: balls * delayMsPerBall * 2 + 30000, polling: 500 });
  const marks = await page.evaluate(() => window.paceMarks);
  const seconds = (marks.ended - marks.running) / 1000;
  const expected = balls * delayMsPerBall / 1000;
  console.log(`galton, ${balls} balls: ${seconds.toFixed(3)} s in the page for ${expected.toFixed(1)} s of Delays ` +
              `(${((seconds / expected - 1) * 100).toFixed(2)} % over)`);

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
