// What the browser edition costs the machine, in Chromium: the processor
// time of all of Chromium's processes (the browser, the renderer, the GPU
// and the utility processes, read from /proc) while
//   1. a 100-ball galton falls (20.0 s of Delays) at the real pace;
//   2. hats waits at its end for a key (polling KeyPressed), over 10 s;
// and the pace of the 100 balls with the page's processor slowed 4 times
// (Chromium's CPU throttling, a cheap school tablet). For comparison, what
// Chromium costs with a blank page, with one pixel of a canvas changing 50
// times a second (the least a page can show 50 pictures a second with: what
// each display frame costs this Chromium, whatever is drawn), and with a bare
// canvas whose 40 rows change 50 times a second as galton's do (the floor of
// any page that shows galton's every picture).
//
//   node scripts/web_cost.cjs [PAGES_DIR]          (default build-web/bin)
//
// Goals: 1. at most 10 % of one core; 2. at most 0.5 %; 3. within 1 % of
// 20.0 s. Needs Debian's chromium and playwright-core (scripts/install-deps.sh
// --tests). Linux only (/proc).
'use strict';
const fs = require('fs');
const path = require('path');
const { execSync } = require('child_process');
const { chromium } = require(path.join(execSync('npm root -g').toString().trim(), 'playwright-core'));

const pages = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web', 'bin'));
const TICKS_PER_SECOND = Number(execSync('getconf CLK_TCK').toString().trim());

// Processor seconds used so far by `root` and every process below it.
function treeCpuSeconds(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch (e) {
      continue;  // gone meanwhile
    }
    // The fields after the command's name, which may hold blanks.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  let total = 0;
  for (const [pid, t] of ticks) if (inTree(pid)) total += t;
  return total / TICKS_PER_SECOND;
}

async function openPage(browser, program, query) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto('file://' + path.join(pages, program + '.html') + '?' + query);
  return { context, page };
}

const untilState = (page, state, timeout) =>
  page.waitForFunction((s) => document.body.dataset.state === s, state, { timeout, polling: 250 });

(async () => {
  const server = await chromium.launchServer({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  const root = server.process().pid;
  const browser = await chromium.connect(server.wsEndpoint());

  const idleCost = async (what, url) => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForTimeout(2000);
    const cpuBefore = treeCpuSeconds(root);
    await page.waitForTimeout(10000);
    const cpu = treeCpuSeconds(root) - cpuBefore;
    console.log(`${what}: ${(cpu / 10 * 100).toFixed(2)} % of one core`);
    await context.close();
  };
  await idleCost('a blank page', 'about:blank');
  await idleCost('one pixel of a canvas changing 50 times a second', 'data:text/html,' + encodeURIComponent(`<!doctype html>
<canvas id=c width=320 height=200></canvas><script>
const context = c.getContext('2d');
let n = 0;
function step() {
  context.fillStyle = n++ % 2 ? '#fff' : '#000';
  context.fillRect(0, 0, 1, 1);
  setTimeout(step, 20);
}
step();
</script>`));
  await idleCost('a bare canvas changing 50 times a second', 'data:text/html,' + encodeURIComponent(`<!doctype html>
<canvas id=c width=320 height=200 style="width:960px;height:720px;image-rendering:pixelated"></canvas><script>
const context = c.getContext('2d', { willReadFrequently: true });
const image = new ImageData(320, 200);
let y = 0;
function step() {
  image.data.fill(y & 255);
  requestAnimationFrame(() => context.putImageData(image, 0, 0, 0, y % 160, 320, 40));
  y += 3;
  setTimeout(step, 20);
}
step();
</script>`));

  {
    const { context, page } = await openPage(browser, 'galton', 'keys=' + encodeURIComponent('100\n'));
    await untilState(page, 'running', 10000);
    const cpuBefore = treeCpuSeconds(root);
    const wallBefore = Date.now();
    await untilState(page, 'ended', 60000);
    const seconds = (Date.now() - wallBefore) / 1000;
    const cpu = treeCpuSeconds(root) - cpuBefore;
    console.log(`galton, 100 balls: ${cpu.toFixed(2)} s of processor in ${seconds.toFixed(1)} s, ` +
                `${(cpu / seconds * 100).toFixed(1)} % of one core across Chromium's processes (goal: 10 %)`);
    await context.close();
  }

  {
    const { context, page } = await openPage(browser, 'hats', 'speed=100&keys=' + encodeURIComponent('x100\n3\n'));
    await untilState(page, 'running', 10000);
    await page.waitForTimeout(3000);  // the trials done; at the final wait
    const cpuBefore = treeCpuSeconds(root);
    await page.waitForTimeout(10000);
    const cpu = treeCpuSeconds(root) - cpuBefore;
    const running = (await page.evaluate(() => document.body.dataset.state)) === 'running';
    console.log(`hats waiting at its end${running ? '' : ' (NOT WAITING: the run ended)'}: ` +
                `${(cpu * 1000).toFixed(0)} ms of processor in 10 s, ${(cpu / 10 * 100).toFixed(2)} % of one core (goal: 0.5 %)`);
    await context.close();
  }

  {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.addInitScript(() => {
      window.paceMarks = {};
      new MutationObserver(() => {
        const state = document.body.dataset.state;
        if (!(state in window.paceMarks)) window.paceMarks[state] = performance.now();
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
    });
    await page.goto('file://' + path.join(pages, 'galton.html') + '?keys=' + encodeURIComponent('100\n'));
    await untilState(page, 'ended', 90000);
    const marks = await page.evaluate(() => window.paceMarks);
    const seconds = (marks.ended - marks.running) / 1000;
    console.log(`galton, 100 balls at 4x CPU throttling: ${seconds.toFixed(3)} s for 20.0 s of Delays ` +
                `(${((seconds / 20 - 1) * 100).toFixed(2)} % over; goal: within 1 %)`);
    await context.close();
  }
  await browser.close();
  await server.close();
})().catch((e) => { console.error(e); process.exit(1); });
