// The browser edition end to end: the pages opened from disk in Chromium,
// typed with real key events and touched on an emulated phone, their final
// canvas compared pixel for pixel with the headless host's --screenshot of
// the same keys. Run by web_e2e.sh, which builds the pages and names them:
//   WEB_PAGES=build-web/bin NATIVE_BIN=build/bin CHROMIUM=/usr/bin/chromium node --test web_e2e.cjs
// Run by ctest one scenario at a time: WEB_E2E_LIST=1 prints the scenarios'
// names (the tests' titles in lower case, the words joined by '_') and runs
// nothing; WEB_E2E_ONLY=<name> runs that one alone.
'use strict';
const nodeTest = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { headlessRun, pageAddress, pictureComparison } = require('./web_support.cjs');

const LISTING = process.env.WEB_E2E_LIST === '1';
const ONLY = process.env.WEB_E2E_ONLY;
const scenarioName = (title) => title.toLowerCase().replace(/[^a-z0-9]+/g, '_').replace(/^_+|_+$/g, '');
const scenarios = [];
// Registers a test unless it is left out; nothing at all is registered while listing.
function test(title, ...rest) {
  scenarios.push(scenarioName(title));
  if (!LISTING && (ONLY === undefined || scenarioName(title) === ONLY)) nodeTest.test(title, ...rest);
}
setImmediate(() => {
  // Every test has been declared by now: the module has run to its end.
  const doubled = scenarios.filter((name, i) => scenarios.indexOf(name) !== i);
  if (doubled.length) throw new Error(`two tests have one name: ${doubled.join(', ')}`);
  if (LISTING) console.log(scenarios.join('\n'));
  else if (ONLY !== undefined && !scenarios.includes(ONLY)) throw new Error(`no test named ${ONLY}`);
});
const before = (fn) => LISTING || nodeTest.before(fn);
const after = (fn) => LISTING || nodeTest.after(fn);
const { chromium, devices } = LISTING ? {} : require('playwright-core');

const PAGES = process.env.WEB_PAGES;
// The table of programs, as cmake/program_table.cmake reads it.
const PROGRAMS = JSON.parse(spawnSync('cmake', ['-P', path.join(process.env.SOURCE_DIR, 'cmake/program_table.cmake')],
                                      { encoding: 'utf8' }).stdout);
const lessonOf = (name) => PROGRAMS.find((row) => row.name === name).lesson;
const NATIVE_BIN = process.env.NATIVE_BIN;
const scratch = LISTING ? '' : fs.mkdtempSync(path.join(os.tmpdir(), 'web-e2e-'));

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    // CI runs as root, where Chromium's sandbox cannot start.
    args: ['--no-sandbox', '--force-color-profile=srgb'],
  });
});
after(async () => {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// --- Helpers ---------------------------------------------------------------

// The headless host's run of the same keys: its exit code and its final
// screen as a PNG (base64).
const headless = (program, keys, ...options) => headlessRun(NATIVE_BIN, scratch, program, keys, ...options);
const pageUrl = (program, query = '', folder = PAGES) => pageAddress(folder, program, query);

async function newPage(contextOptions = {}) {
  // An Italian reader unless a test says otherwise: the page's own texts are theirs.
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, locale: 'it-IT', ...contextOptions });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  return { context, page };
}

// Opens a program's page and waits until it runs (or has refused its address).
async function open(program, query = '', contextOptions = {}) {
  const opened = await newPage(contextOptions);
  await opened.page.goto(pageUrl(program, query));
  await opened.page.waitForFunction(() => ['running', 'refused', 'ended'].includes(document.body.dataset.state));
  return opened;
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
const statusText = (page) => page.locator('#status').textContent();

// Waits for the end of the run; its exit code.
async function ended(page, timeout = 30000) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout });
  return Number(await page.evaluate(() => document.body.dataset.exitCode));
}

// The canvas against a PNG: the sizes and the number of pixels that differ.
const comparePicture = (page, pngBase64) => page.evaluate(pictureComparison, pngBase64);

async function assertSamePicture(page, pngBase64, what) {
  const r = await comparePicture(page, pngBase64);
  assert.deepEqual(r.canvas, r.expected, `${what}: canvas size`);
  assert.equal(r.differing, 0, `${what}: pixels that differ from the headless screenshot`);
}

// Waits until the canvas shows the picture (for a program that then waits
// for a key).
async function waitForPicture(page, pngBase64, what, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const r = await comparePicture(page, pngBase64);
    if (r.differing === 0 && r.canvas.join() === r.expected.join()) return;
    if (Date.now() > until) assert.fail(`${what}: the canvas never showed the headless picture (${r.differing} differ)`);
    await page.waitForTimeout(100);
  }
}

// A key of a non-English keyboard that types `character` (the Italian è),
// sent as the keyboard sends it: a keydown that names the character.
async function pressCharacterKey(page, character, code) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, code, text: character });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character, code });
  await cdp.detach();
}

// Records, for every keydown, whether the page prevented it; the listener
// sits on the window, after the page's own on the document.
async function recordPrevented(page) {
  await page.evaluate(() => {
    window.preventedKeys = [];
    window.addEventListener('keydown', (e) => {
      if (!['Control', 'Shift', 'Alt'].includes(e.key)) window.preventedKeys.push([e.key, e.ctrlKey, e.defaultPrevented]);
    });
  });
}
async function takePrevented(page) {
  return page.evaluate(() => window.preventedKeys.splice(0));
}

// --- Runs typed with real key events ---------------------------------------

test('each program typed with real key events ends on the headless picture', async (t) => {
  await t.test('galton', async () => {
    const { context, page } = await open('galton', 'speed=100');
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, headless('galton', '5\n').png, 'galton 5 balls');
    assert.match(await statusText(page), /terminato/);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  await t.test('dice, with the clock pinned by the address and by --clock', async () => {
    const { context, page } = await open('dice', 'clock=12:34:56.78');
    await page.keyboard.type('250');
    await page.keyboard.press('Enter');
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, headless('dice', '250\n', '--clock', '12:34:56.78').png, 'dice 250 throws');
    await context.close();
  });

  await t.test('hats, to its final wait and past it', async () => {
    const { context, page } = await open('hats', 'speed=100');
    await page.keyboard.press('x');
    await page.keyboard.type('100');
    await page.keyboard.press('Enter');
    await page.keyboard.type('3');
    await page.keyboard.press('Enter');
    const expected = headless('hats', 'x100\n3\n{wait 600000}y');
    await waitForPicture(page, expected.png, 'hats 100 trials of 3 friends');
    assert.equal(await state(page), 'running');  // waiting for the last key
    await page.keyboard.press('y');
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, expected.png, 'hats after its last key');
    await context.close();
  });

  await t.test('galton typed ahead with ?keys=', async () => {
    const { context, page } = await open('galton', 'keys=' + encodeURIComponent('4\n') + '&speed=100');
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, headless('galton', '4\n').png, 'galton ?keys=4');
    await context.close();
  });
});

test('Backspace, accented letters, error 106 and Ctrl-Break', async (t) => {
  await t.test('an accented letter from its key ends the entry with error 106', async () => {
    const { context, page } = await open('galton', 'speed=100');
    await page.keyboard.type('12');
    await page.keyboard.press('Backspace');
    await pressCharacterKey(page, 'è', 'BracketLeft');
    await page.keyboard.press('Enter');
    assert.equal(await ended(page), 106);
    assert.match(await statusText(page), /106/);
    const expected = headless('galton', '12{bs}è\n');
    assert.equal(expected.code, 106);
    await assertSamePicture(page, expected.png, 'galton 1è');
    await context.close();
  });

  await t.test('what an input method types comes once, through the input element', async () => {
    const { context, page } = await open('galton', 'speed=100');
    await page.keyboard.type('2');
    await page.keyboard.insertText('à9');  // as a phone's keyboard or a dead key delivers it
    await page.keyboard.press('Enter');
    assert.equal(await ended(page), 106);
    await assertSamePicture(page, headless('galton', '2à9\n').png, 'galton 2à9');
    await context.close();
  });

  await t.test('Ctrl-Break in mid-run ends it with 255', async () => {
    const { context, page } = await open('galton');
    await page.keyboard.type('100');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(400);
    assert.equal(await state(page), 'running');
    await page.keyboard.press('Control+Pause');
    assert.equal(await ended(page, 5000), 255);
    assert.match(await statusText(page), /255/);
    await context.close();
  });
});

// --- The keys the browser keeps --------------------------------------------

test('the browser keeps its own keys; the page keeps the PC\'s only while the program runs', async () => {
  const { context, page } = await open('galton', 'speed=100');
  await recordPrevented(page);
  // Ctrl+L and F5 would leave the page: stopped before they reach the
  // browser, so that the test can see what the page did with them.
  await page.evaluate(() => window.addEventListener('keydown', (e) => {
    if (e.key === 'F5' || (e.ctrlKey && e.key === 'l')) e.preventDefault();
  }));
  await page.keyboard.press('Control+l');
  await page.keyboard.press('F5');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  await page.keyboard.press('F1');
  await page.keyboard.press('Control+f');
  assert.deepEqual(await takePrevented(page), [
    ['l', true, false], ['F5', false, false],
    ['Escape', false, true], ['Tab', false, true], ['F1', false, true], ['f', true, true],
  ]);
  // Ctrl+F re-typed the rest of the previous line: nothing yet. A rejected
  // entry and Ctrl+F with three Backspaces make it 1 ball.
  await page.keyboard.press('Escape');
  await page.keyboard.type('1500');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+f');
  for (let i = 0; i < 3; i++) await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, headless('galton', '{esc}1500\n{ctrl-f}{bs}{bs}{bs}\n').png, 'galton 1500, Ctrl+F');
  await takePrevented(page);
  for (const key of ['Control+l', 'F5', 'Escape', 'Tab', 'Control+f', 'a']) await page.keyboard.press(key);
  assert.ok((await takePrevented(page)).every(([, , prevented]) => !prevented), 'a key prevented after the end');
  await context.close();
});

// --- Touch -----------------------------------------------------------------

test('on a phone: the keypad, its keys and Stop', async (t) => {
  const phone = devices['Pixel 7'];

  await t.test('galton, 3 balls typed on the keypad at the real pace', async () => {
    const { context, page } = await open('galton', '', phone);
    assert.equal(await page.locator('#keypad').isVisible(), true);
    await page.locator('#keypad [data-key="3"]').tap();
    await page.locator('#keypad [data-key="Enter"]').tap();
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, headless('galton', '3\n').png, 'galton 3 balls on the keypad');
    await context.close();
  });

  await t.test('Backspace on the keypad takes back a digit', async () => {
    const { context, page } = await open('galton', 'speed=100', phone);
    for (const key of ['7', 'Backspace', '2', 'Enter']) await page.locator(`#keypad [data-key="${key}"]`).tap();
    assert.equal(await ended(page), 0);
    await assertSamePicture(page, headless('galton', '2\n').png, 'galton 7, Backspace, 2 on the keypad');
    await context.close();
  });

  await t.test('Stop ends a run with 255', async () => {
    const { context, page } = await open('galton', '', phone);
    for (const key of ['9', '0', 'Enter']) await page.locator(`#keypad [data-key="${key}"]`).tap();
    await page.waitForTimeout(300);
    assert.equal(await state(page), 'running');
    await page.locator('#keypad [data-key="Break"]').tap();
    assert.equal(await ended(page, 5000), 255);
    assert.match(await statusText(page), /255/);
    await context.close();
  });

  await t.test('the any-key goes past the title of hats', async () => {
    const { context, page } = await open('hats', '', phone);
    await page.locator('#keypad [data-key="any"]').tap();
    await waitForPicture(page, headless('hats', ' ').png, 'hats after the any-key');
    await context.close();
  });

  for (const [name, device] of [['portrait', phone], ['landscape', devices['Pixel 7 landscape']],
                                ['portrait, a small phone', devices['iPhone 13 Mini']],
                                ['landscape, a small phone', devices['iPhone 13 Mini landscape']]]) {
    await t.test(`the picture and the keypad both on the screen, ${name}`, async () => {
      const { context, page } = await open('galton', '', device);
      const box = await page.evaluate(() => {
        const rect = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
        return { canvas: rect('#screen'), stage: rect('#stage'), keypad: rect('#keypad'), bar: rect('#bar'),
                 buttons: Array.from(document.querySelectorAll('#keypad button'), (b) => b.getBoundingClientRect().toJSON()),
                 width: innerWidth, height: innerHeight };
      });
      for (const part of ['canvas', 'keypad', 'bar']) {
        assert.ok(box[part].top >= 0 && box[part].bottom <= box.height + 0.5 && box[part].right <= box.width + 0.5,
                  `${part} outside the screen: ${JSON.stringify(box[part])}`);
      }
      assert.ok(Math.abs(box.canvas.width - box.stage.width) < 1.5 || Math.abs(box.canvas.height - box.stage.height) < 1.5,
                `picture smaller than its room: ${JSON.stringify(box.canvas)} in ${JSON.stringify(box.stage)}`);
      for (const b of box.buttons) assert.ok(b.width >= 44 && b.height >= 44, `keypad key too small: ${JSON.stringify(b)}`);
      assert.equal(await page.locator('[data-key]').count(), 14);
      await context.close();
    });
  }

  await t.test('no keypad once a real keyboard has been used', async () => {
    const { context, page } = await open('galton', '', phone);
    await page.keyboard.press('5');
    assert.equal(await page.locator('#keypad').isVisible(), false);
    await context.close();
  });
});

// --- The end of a run ---------------------------------------------------------

test('run again, and the picture saved as a PNG', async () => {
  const { context, page } = await open('galton', 'speed=100', { acceptDownloads: true });
  const expected = headless('galton', '3\n').png;
  await page.keyboard.type('3\n');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, expected, 'first run');
  assert.equal(await page.locator('#again').isVisible(), true);

  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save').click()]);
  assert.equal(download.suggestedFilename(), 'galton.png');
  const saved = fs.readFileSync(await download.path()).toString('base64');
  const { page: viewer } = await newPage();
  await viewer.goto(pageUrl('galton', 'keys=' + encodeURIComponent('3\n') + '&speed=100'));
  assert.equal(await ended(viewer), 0);
  await assertSamePicture(viewer, saved, 'the saved PNG against a fresh run');
  await assertSamePicture(viewer, expected, 'the fresh run against the headless run');

  // The second run starts afresh: the generator too, so the balls fall as
  // in the first.
  await page.locator('#again').click();
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  assert.equal(await page.locator('#again').isVisible(), false);
  await page.keyboard.type('3\n');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, expected, 'second run');
  await context.close();
});

// --- A hidden tab --------------------------------------------------------------

test('while the tab is hidden the program\'s clock stands still; shown again, the run goes on', async () => {
  const { context, page } = await newPage();
  // The tab hidden and shown as the browser does it, on the test's word.
  await page.addInitScript(() => {
    let hidden = false;
    Object.defineProperty(document, 'hidden', { get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible') });
    window.setTabHidden = (value) => {
      hidden = value;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  });
  const canvasSum = () => page.evaluate(() => {
    const screen = document.getElementById('screen');
    return screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data.reduce((a, b) => (a * 31 + b) >>> 0, 7);
  });
  // 20 balls: 4 s of Delays, hidden 0.3 s into them (room for a slow machine).
  await page.goto(pageUrl('galton', 'keys=' + encodeURIComponent('20\n')));
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.waitForTimeout(300);
  await page.evaluate(() => window.setTabHidden(true));
  await page.waitForTimeout(100);
  const hiddenPicture = await canvasSum();
  await page.waitForTimeout(1500);
  assert.equal(await state(page), 'running', 'the run went on while hidden');
  assert.equal(await canvasSum(), hiddenPicture, 'the picture changed while hidden');
  await page.evaluate(() => window.setTabHidden(false));
  assert.equal(await ended(page, 15000), 0);
  await assertSamePicture(page, headless('galton', '20\n').png, 'galton after a hidden spell');
  await context.close();
});

// --- The address -------------------------------------------------------------

test('a malformed address is one line on the page, and the program does not start', async () => {
  const cases = [
    ['speed=1000', /speed=1000.*0\.1 a 100/],
    ['clock=25:00:00.00', /clock=25:00:00\.00.*HH:MM:SS/],
    // A key script's fault says where and why, as the command line does.
    ['keys=' + encodeURIComponent('12{nope}'), /keys=12\{nope\}», errore al carattere 3: nome di tasto sconosciuto \{nope\}\.$/],
    ['keys=' + encodeURIComponent('1{wait 86400001}'), /errore al carattere 2: \{wait N\} vuole N da 0 a 86400000\.$/],
    // What the address holds is shown, never read as a pattern or a place.
    ['keys=' + encodeURIComponent('$&{hint}{'), /«keys=\$&\{hint\}\{», errore al carattere 3: nome di tasto sconosciuto \{hint\}\.$/],
    ['keys=' + encodeURIComponent('1234567890'.repeat(20) + '{'), /keys=1234567890.*…», errore al carattere 201/],
    ['speed=2&speed=3', /speed.*due volte/],
    ['colour=red', /colour.*non è un'opzione/],
    ['keys=%zz', /keys=%zz/],
    // Shown as written: bytes that make no character, and control characters.
    ['keys=%E2%82', /«keys=%E2%82»/],
    ['keys=%C3%28', /«keys=%C3%28»/],
    ['keys=%FF', /«keys=%FF»/],
    ['keys=%00', /«keys=%00»/],
  ];
  const { context, page } = await newPage();
  for (const [query, message] of cases) {
    await page.goto(pageUrl('dice', query));
    await page.waitForFunction(() => document.body.dataset.state !== 'loading');
    assert.equal(await state(page), 'refused', query);
    assert.match(await statusText(page), message, query);
    const lines = await page.evaluate(() => {
      const status = document.getElementById('status');
      return Math.round(status.getBoundingClientRect().height / parseFloat(getComputedStyle(status).lineHeight));
    });
    assert.equal(lines, 1, `${query}: the message is not one line`);
    await page.keyboard.type('300\n');
    assert.equal(await state(page), 'refused', `${query}: the program started`);
  }
  await context.close();
});

test('?seed= gives the run of --seed, said in the title; dice takes its seed from ?clock=', async () => {
  const { context, page } = await open('galton', 'seed=7&keys=' + encodeURIComponent('30\n') + '&speed=100');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, headless('galton', '30\n', '--seed', '7').png, 'galton ?seed=7');
  assert.match(await page.title(), /seme 7$/);
  await page.goto(pageUrl('galton', 'seed=random&keys=' + encodeURIComponent('30\n') + '&speed=100'));
  assert.equal(await ended(page), 0);
  const drawn = (await page.title()).match(/seme ([0-9]+)$/);
  assert.ok(drawn, await page.title());
  await assertSamePicture(page, headless('galton', '30\n', '--seed', drawn[1]).png, 'galton ?seed=random');

  await page.goto(pageUrl('dice', 'seed=7'));
  await page.waitForFunction(() => document.body.dataset.state !== 'loading');
  assert.equal(await state(page), 'refused');
  assert.match(await statusText(page), /seed=7.*clock=HH:MM:SS\.cc/);
  await context.close();
});

test('the run\'s data as a CSV file, the same as --data writes', async () => {
  const runs = [
    ['galton', 'speed=100', '40\n', []],
    ['dice', 'clock=10:00:00.00', '300\n', ['--clock', '10:00:00.00']],
  ];
  for (const [program, query, keys, options] of runs) {
    const { context, page } = await open(program, query, { acceptDownloads: true });
    assert.equal(await page.locator('#data').isVisible(), false, `${program}: offered before the end`);
    await page.keyboard.type(keys);
    assert.equal(await ended(page), 0);
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#data').click()]);
    assert.equal(download.suggestedFilename(), `${program}.csv`);
    const csv = path.join(scratch, `${program}-native.csv`);
    const run = spawnSync(path.join(NATIVE_BIN, program), ['--headless', '--keys', keys, '--data', csv, ...options]);
    assert.equal(run.status, 0, String(run.stderr));
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), fs.readFileSync(csv, 'utf8'), program);
    await context.close();
  }
});

// --- Files and layout ----------------------------------------------------------

test('a page copied alone to another folder opens from disk and loads nothing else', async () => {
  const alone = fs.mkdtempSync(path.join(scratch, 'alone-'));
  fs.copyFileSync(path.join(PAGES, 'galton.html'), path.join(alone, 'galton.html'));
  const { context, page } = await newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(pageUrl('galton', 'keys=' + encodeURIComponent('2\n') + '&speed=100', alone));
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, headless('galton', '2\n').png, 'galton copied alone');
  const elsewhere = requests.filter((url) => !url.startsWith('data:') && !url.startsWith(pageUrl('galton', '', alone)));
  assert.deepEqual(elsewhere, []);
  assert.equal(await page.title(), lessonOf('galton'));
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'it');
  await context.close();
});

test('the index links every page of the table of programs, each with its picture and lesson', async () => {
  const { context, page } = await newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto('file://' + path.join(PAGES, 'index.html'));
  const links = await page.evaluate(() => Array.from(document.querySelectorAll('li > a'), (a) => {
    const image = a.querySelector('img');
    return [a.getAttribute('href'), image.complete && image.naturalWidth > 0, a.textContent.trim()];
  }));
  assert.deepEqual(links, PROGRAMS.map((row) => [`${row.name}.html`, true, row.lesson]));
  assert.deepEqual(requests.filter((url) => !url.startsWith('data:') && !url.endsWith('/index.html')), []);
  await context.close();
});

test('the picture is the largest 4:3 box that leaves the status line in sight', async () => {
  for (const [width, height] of [[1920, 1080], [1280, 720], [800, 1000], [640, 360]]) {
    const { context, page } = await open('galton', '', { viewport: { width, height } });
    const box = await page.evaluate(() => ({
      canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
      bar: document.getElementById('bar').getBoundingClientRect().toJSON(),
      full: !document.getElementById('full').hidden,
    }));
    const what = `${width}x${height}`;
    assert.ok(Math.abs(box.canvas.width / box.canvas.height - 4 / 3) < 0.01, `${what}: not 4:3`);
    assert.ok(box.bar.bottom <= height + 0.5 && box.canvas.bottom <= box.bar.top + 0.5, `${what}: status line hidden`);
    assert.ok(Math.abs(box.canvas.left + box.canvas.right - width) < 1.5, `${what}: not centred`);
    // As large as allowed: as wide as the window or as tall as above the bar.
    assert.ok(Math.abs(box.canvas.width - width) < 1.5 || Math.abs(box.canvas.height - box.bar.top) < 1.5,
              `${what}: ${box.canvas.width}x${box.canvas.height} could be larger`);
    assert.ok(box.full, `${what}: no full-screen button`);
    await context.close();
  }
});

test('the page speaks the browser\'s language: Italian, else English', async () => {
  for (const [locale, language, save, end] of [['it-IT', 'it', 'Salva l\'immagine', 'Il programma è terminato.'],
                                               ['en-US', 'en', 'Save the picture', 'The program has ended.'],
                                               ['fr-FR', 'en', 'Save the picture', 'The program has ended.']]) {
    const { context, page } = await open('galton', 'speed=100', { locale });
    assert.equal(await page.evaluate(() => document.documentElement.lang), language, locale);
    assert.equal(await page.locator('#save').textContent(), save, locale);
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    assert.equal(await ended(page), 0);
    assert.equal(await statusText(page), end, locale);
    assert.deepEqual(page.errors, []);
    await context.close();
  }
});

test('full screen from its button and from a double-click on the picture; the keys still go to the program', async () => {
  const { context, page } = await open('galton', 'speed=100');
  const fullScreen = () => page.evaluate(() => [document.fullscreenElement !== null, document.activeElement.id]);
  const label = await page.locator('#full').textContent();
  await page.locator('#full').click();
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.deepEqual(await fullScreen(), [true, 'typing']);
  // The label changes on fullscreenchange, which comes after
  // document.fullscreenElement is set.
  await page.waitForFunction((before) => document.querySelector('#full').textContent !== before, label);
  assert.equal(await page.locator('#full').textContent(), 'Esci dallo schermo intero');
  await page.locator('#full').click();
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.locator('#screen').dblclick();
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.deepEqual(await fullScreen(), [true, 'typing']);
  await page.keyboard.type('2\n');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, headless('galton', '2\n').png, 'galton typed in full screen');
  await context.close();
});

// --- Screen readers, keyboards, small screens ---------------------------------

// The headless host's --text of the same keys: its non-empty lines, blanks
// run together as an accessibility tree gives them.
function headlessTextLines(program, keys, ...options) {
  const run = spawnSync(path.join(NATIVE_BIN, program), ['--headless', '--keys', keys, '--text', '-', ...options]);
  return String(run.stdout).split('\n').map((line) => line.replace(/\s+/g, ' ').trim()).filter((line) => line);
}

// Every name and text in the page's accessibility tree, as Chromium gives
// it to screen readers.
async function accessibleTexts(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes.filter((node) => !node.ignored && node.name && node.name.value)
    .map((node) => ({ role: node.role && node.role.value, name: node.name.value.replace(/\s+/g, ' ').trim() }));
}

// The focused element as a screen reader hears it: its role and its name.
async function focusedControl(page) {
  const cdp = await page.context().newCDPSession(page);
  const { result } = await cdp.send('Runtime.evaluate', { expression: 'document.activeElement' });
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { objectId: result.objectId, fetchRelatives: false });
  await cdp.detach();
  return { role: nodes[0].role.value, name: nodes[0].name && nodes[0].name.value };
}

const AXE = path.join(process.env.NODE_PATH || '', 'axe-core', 'axe.min.js');

// axe-core's violations on the page as it is, one line each.
async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The announcements the live region made, with the time of each.
async function recordAnnouncements(page) {
  await page.evaluate(() => {
    window.announcements = [];
    const region = document.querySelector('[aria-live="polite"]');
    new MutationObserver(() => window.announcements.push([performance.now(), region.textContent]))
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
}
const announcements = (page) => page.evaluate(() => window.announcements);

test('the accessibility tree holds every line of the headless --text at the end', async () => {
  const runs = [
    ['hats', 'x150\n7\n{wait 100}y', 'speed=100', []],
    ['dice', '1000\n', 'clock=10:00:00.00', ['--clock', '10:00:00.00']],
  ];
  for (const [program, keys, query, options] of runs) {
    const { context, page } = await open(program, query + '&keys=' + encodeURIComponent(keys));
    assert.equal(await ended(page), 0);
    const lines = headlessTextLines(program, keys, ...options);
    assert.ok(lines.length >= 8, `${program}: --text has ${lines.length} lines`);
    const texts = await accessibleTexts(page);
    const names = new Set(texts.map((t) => t.name));
    assert.deepEqual(lines.filter((line) => !names.has(line)), [], `${program}: lines not in the accessibility tree`);
    // The lines are in a named region, in Italian; the picture has a name
    // and a description.
    const region = texts.find((t) => t.role === 'region');
    assert.ok(region, `${program}: no region`);
    assert.equal(await page.locator('#screen-lines').getAttribute('lang'), 'it');
    const picture = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return [canvas.getAttribute('role'), canvas.getAttribute('aria-label'), canvas.lang,
              document.getElementById(canvas.getAttribute('aria-describedby')).textContent];
    });
    assert.equal(picture[0], 'img');
    assert.match(picture[1], /schermo del PC/);
    assert.equal(picture[2], 'it');
    assert.match(picture[3], /Schermo (di testo|grafico)/);
    await context.close();
  }
});

test('the live region announces the prompts, at most once a second during a run, as the switch says', async (t) => {
  for (const [mode, expectDuringRun] of [['run', true], ['prompts', false], ['off', false]]) {
    await t.test(mode, async () => {
      const { context, page } = await open('galton', '', { locale: 'it-IT' });
      await page.selectOption('#announce-mode', mode);
      await recordAnnouncements(page);
      // A new run, so that its prompt comes after the switch.
      await page.evaluate(() => { document.getElementById('again').hidden = false; });
      await page.locator('#again').click();
      await page.waitForFunction(() => document.body.dataset.state === 'running');
      await page.waitForTimeout(300);
      const atPrompt = await announcements(page);
      await page.locator('#typing').focus();
      await page.keyboard.type('15', { delay: 150 });  // a person's pace: a key read for each
      await page.keyboard.press('Enter');  // 3 s of falling balls
      assert.equal(await ended(page), 0);
      await page.waitForTimeout(100);
      const all = await announcements(page);
      if (mode === 'off') {
        assert.deepEqual(all, []);
      } else {
        assert.ok(atPrompt.some(([, text]) => /n\. 500\?/.test(text)), `no prompt announced: ${JSON.stringify(atPrompt)}`);
        // The entry's echo is the screen reader's to say, key by key.
        assert.ok(!all.some(([, text]) => /n\. 1$/m.test(text)), `the entry's echo announced: ${JSON.stringify(all)}`);
        const during = all.slice(atPrompt.length, -1);
        const gaps = during.slice(1).map(([at], i) => at - during[i][0]);
        assert.ok(gaps.every((gap) => gap >= 950), `announcements closer than a second: ${gaps}`);
        if (expectDuringRun) assert.ok(during.length >= 2, `${during.length} announcements during the run`);
        else assert.equal(during.length, 0, JSON.stringify(during));
        // The final values: the count of balls in its line.
        assert.match(all[all.length - 1][1], /\b15\b/);
      }
      await context.close();
    });
  }
});

// The colours shown on the picture's four edges, 1 pixel inside each, as a
// screenshot has them (decoded by the browser itself).
async function edgeColours(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const box = document.getElementById('screen').getBoundingClientRect();
    const middleX = Math.floor(box.left + box.width / 2), middleY = Math.floor(box.top + box.height / 2);
    const points = [[middleX, Math.ceil(box.top) + 1], [middleX, Math.floor(box.bottom) - 2],
                    [Math.ceil(box.left) + 1, middleY], [Math.floor(box.right) - 2, middleY]];
    return points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)).join(','));
  }, png);
}

test('keys typed after Tab has put the focus on the PC\'s keyboard reach the program', async () => {
  const { context, page } = await open('galton', 'speed=100');
  await page.locator('#save').focus();
  const ring = Array(4).fill('140,200,255');
  assert.notDeepEqual(await edgeColours(page), ring, 'the picture says the keys go to the PC while a button has them');
  const walked = [];
  for (let i = 0; i < 12 && (await page.evaluate(() => document.activeElement.id)) !== 'typing'; i++) {
    await page.keyboard.press('Tab');
    walked.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.equal(walked[walked.length - 1], 'typing', `Tab never reached the PC's keyboard: ${walked}`);
  // A text box, named: a screen reader passes the keys through to it; the
  // picture shows that the keys go to it, by a ring on its edges.
  assert.deepEqual(await focusedControl(page), { role: 'textbox', name: 'Tastiera del PC' });
  assert.deepEqual(await edgeColours(page), ring, 'no ring on the picture while the PC\'s keyboard has the keys');
  await page.keyboard.type('4\n');
  assert.equal(await ended(page), 0);
  await assertSamePicture(page, headless('galton', '4\n').png, 'galton typed after Tab');
  await context.close();
});

test('Shift+Tab leaves the PC\'s keyboard during a run, and Tab walks every control; the page never takes the focus back', async () => {
  const { context, page } = await open('galton');
  await page.keyboard.type('100\n');
  await page.waitForTimeout(300);
  await page.keyboard.press('Shift+Tab');
  await page.waitForTimeout(300);  // no script takes the focus back
  const left = await page.evaluate(() => [document.activeElement.tagName, document.activeElement.id]);
  assert.ok(['BUTTON', 'SUMMARY'].includes(left[0]), `Shift+Tab went to ${left}`);
  // Every control that can be seen, and the PC's keyboard: Shift+Tab walks
  // back from it to the first, Tab from the first forward to it.
  const controls = await page.evaluate(() => Array.from(document.querySelectorAll('button, select, input, summary'))
    .filter((e) => (!e.hidden && e.offsetParent !== null) || e.id === 'typing').map((e) => e.id || e.tagName.toLowerCase()));
  const walk = async (key, from) => {
    await page.locator(from === 'summary' ? 'summary' : '#' + from).focus();
    const seen = [from];
    for (let i = 0; i < 15; i++) {
      await page.keyboard.press(key);
      const id = await page.evaluate(() => document.activeElement.id ||
                                           (document.activeElement === document.body ? '' : document.activeElement.tagName.toLowerCase()));
      if (!id || seen.includes(id)) break;
      seen.push(id);
      if (id === 'typing') break;
    }
    return seen;
  };
  const back = await walk('Shift+Tab', 'typing');
  assert.deepEqual(back.slice().sort(), controls.slice().sort(), `Shift+Tab walked ${back}`);
  assert.deepEqual(await walk('Tab', back[back.length - 1]), back.slice().reverse());
  assert.equal(await state(page), 'running');
  // Keys on a button are the button's: Enter on the text view shows it.
  await page.keyboard.press('Shift+Tab');
  await page.locator('#text-view').focus();
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#text-view').getAttribute('aria-pressed'), 'true');
  await page.locator('#typing').focus();
  await page.keyboard.press('Control+Pause');
  assert.equal(await ended(page, 5000), 255);
  // After the end: every control as usual, the PC's keyboard out of the order.
  const afterEnd = await walk('Tab', 'again');
  assert.deepEqual(afterEnd, ['again', 'text-view', 'announce-mode', 'save', 'data', 'full', 'summary'],
                   `Tab after the end walked ${afterEnd}`);
  await context.close();
});

test('axe-core finds no violation at the start, during a run and at the end of each page, nor on the index', async (t) => {
  const runs = [
    ['galton', '', async (page) => { await page.keyboard.type('10\n'); await page.waitForTimeout(500); }, {}],
    ['hats', 'speed=100', async (page) => { await page.keyboard.type('x'); await page.waitForTimeout(300); }, {}],
    ['dice', '', async (page) => { await page.keyboard.type('300'); await page.waitForTimeout(200); }, {}],
    ['galton', '', async (page) => { await page.locator('#keypad [data-key="3"]').tap(); }, devices['Pixel 7']],
  ];
  for (const [program, query, duringRun, device] of runs) {
    await t.test(`${program}${device.isMobile ? ' on a phone' : ''}`, async () => {
      const { context, page } = await open(program, query, device);
      assert.deepEqual(await axeViolations(page), [], `${program} at the start`);
      await duringRun(page);
      assert.equal(await state(page), 'running');
      assert.deepEqual(await axeViolations(page), [], `${program} during the run`);
      await page.locator('#text-view').click();
      assert.deepEqual(await axeViolations(page), [], `${program} in the text view`);
      await page.locator('#typing').focus();
      await page.keyboard.press('Control+Pause');
      await ended(page, 10000);
      assert.deepEqual(await axeViolations(page), [], `${program} at the end`);
      await context.close();
    });
  }
  for (const locale of ['it-IT', 'en-US']) {
    await t.test(`the index, ${locale}`, async () => {
      const { context, page } = await newPage({ locale });
      await page.goto('file://' + path.join(PAGES, 'index.html'));
      assert.deepEqual(await axeViolations(page), []);
      await context.close();
    });
  }
});

test('the text view: the screen as large text in the page\'s colours, following the run', async () => {
  const { context, page } = await open('galton');
  await page.locator('#text-view').click();
  const view = await page.evaluate(() => {
    const text = document.getElementById('screen-text');
    const style = getComputedStyle(text);
    return { canvasShown: document.getElementById('screen').getBoundingClientRect().width > 0,
             box: text.getBoundingClientRect().toJSON(), color: style.color, fontSize: parseFloat(style.fontSize),
             text: text.textContent };
  });
  assert.equal(view.canvasShown, false, 'the picture beside the text view');
  assert.ok(view.box.width > 300 && view.box.height > 200, JSON.stringify(view.box));
  assert.equal(view.color, 'rgb(216, 216, 216)');
  assert.ok(view.fontSize >= 18, `font ${view.fontSize}px`);
  assert.match(view.text, /n\. 500\?/);
  // A click on the text gives the keys to the PC; the text follows the run.
  await page.locator('#screen-text').click();
  await page.keyboard.type('3\n');
  await page.waitForFunction(() => /n\. 3\b/.test(document.getElementById('screen-text').textContent));
  assert.equal(await ended(page), 0);
  await page.locator('#text-view').click();
  await assertSamePicture(page, headless('galton', '3\n').png, 'galton after the text view');
  await context.close();
});

test('small screens: the text view offered on a phone under 400 px upright, the keypad gone at the end', async () => {
  for (const [device, hint] of [['iPhone 13 Mini', true], ['Pixel 7', false], ['iPhone 13 Mini landscape', false]]) {
    const { context, page } = await open('galton', '', devices[device]);
    const status = await statusText(page);
    assert.equal(/Testo mostra lo schermo/.test(status), hint, `${device}: ${status}`);
    for (const key of ['2', 'Enter']) await page.locator(`#keypad [data-key="${key}"]`).tap();
    assert.equal(await ended(page), 0);
    assert.equal(await page.locator('#keypad').isVisible(), false, `${device}: the keypad at the end`);
    assert.equal(await page.locator('#again').isVisible(), true);
    // The picture takes the room the keypad left.
    const box = await page.evaluate(() => ({ canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
                                            stage: document.getElementById('stage').getBoundingClientRect().toJSON() }));
    assert.ok(Math.abs(box.canvas.width - box.stage.width) < 1.5 || Math.abs(box.canvas.height - box.stage.height) < 1.5,
              `${device}: picture smaller than its room: ${JSON.stringify(box)}`);
    await context.close();
  }
});

test('the page\'s words and the index in the browser\'s language; the screen\'s text in Italian', async () => {
  for (const [locale, language, heading, keyboard] of [['it-IT', 'it', 'Laboratorio di probabilità', 'Tastiera del PC'],
                                                       ['en-US', 'en', 'Probability lab', 'The PC\'s keyboard']]) {
    const { context, page } = await open('hats', '', { locale });
    const langs = await page.evaluate(() => [document.documentElement.lang,
      ...['#screen', '#screen-lines', '[aria-live]', 'h1'].map((s) => document.querySelector(s).lang)]);
    assert.deepEqual(langs, [language, 'it', 'it', 'it', 'it'], locale);
    assert.deepEqual(await focusedControl(page), { role: 'textbox', name: keyboard }, locale);
    await page.goto('file://' + path.join(PAGES, 'index.html'));
    assert.equal(await page.evaluate(() => document.documentElement.lang), language, locale);
    assert.equal(await page.locator('h1').innerText(), heading, locale);
    const shown = await page.evaluate(() => Array.from(document.querySelectorAll('[data-language]'))
      .filter((e) => e.offsetParent !== null).map((e) => e.dataset.language));
    assert.ok(shown.length > 3 && shown.every((l) => l === language), `${locale}: ${shown}`);
    await context.close();
  }
});

test('without container query units the picture keeps its largest 4:3 box', async () => {
  // The page as a browser that knows no container query units takes it:
  // the rules that use them gone, and CSS.supports saying no.
  const html = fs.readFileSync(path.join(PAGES, 'galton.html'), 'utf8');
  const stripped = html.replace(/@supports \(width: 1cqw\) \{[^}]*\}\s*\}/, '').replace(/container-type: size;/, '');
  assert.notEqual(stripped, html);
  assert.ok(!/cq[wh]/.test(stripped.slice(0, stripped.indexOf('<script>'))), 'container query units left in the style');
  const alone = fs.mkdtempSync(path.join(scratch, 'old-'));
  fs.writeFileSync(path.join(alone, 'galton.html'), stripped);
  for (const [width, height] of [[1280, 720], [800, 1000]]) {
    const { context, page } = await newPage({ viewport: { width, height } });
    await page.addInitScript(() => {
      const supports = CSS.supports.bind(CSS);
      CSS.supports = (...a) => (/cq[wh]/.test(a.join(' ')) ? false : supports(...a));
    });
    await page.goto(pageUrl('galton', '', alone));
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await page.waitForTimeout(100);
    const box = await page.evaluate(() => ({ canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
                                            stage: document.getElementById('stage').getBoundingClientRect().toJSON() }));
    assert.ok(Math.abs(box.canvas.width / box.canvas.height - 4 / 3) < 0.01, `${width}x${height}: not 4:3`);
    assert.ok(Math.abs(box.canvas.width - box.stage.width) < 1.5 || Math.abs(box.canvas.height - box.stage.height) < 1.5,
              `${width}x${height}: ${JSON.stringify(box)}`);
    await context.close();
  }
});

// --- Scripted keys on the program's time -----------------------------------
// (The one timeline of every host: ?keys= reach the program where the
// headless host gives them, whatever the speed; the time of day follows the
// program's time; ?trial= holds the trials that take no program time.)

const runOf = (keys, ...query) => ['keys=' + encodeURIComponent(keys), ...query].join('&');

test('a Ctrl-Break typed ahead in ?keys= acts where the headless host acts on it', async () => {
  const cases = [
    // At galton's first key read, with its prompt on screen.
    ['galton', '12{break}', []],
    // During the balls' fall, at the Delay that reaches its time.
    ['galton', '\n{wait 500}30\n{wait 3000}{break}', ['speed=100']],
    // Among hats' trials, after the success pause that reaches its time.
    ['hats', 'x150\n3\n{wait 9000}{break}', ['speed=100']],
    ['hats', 'x{break}', []],
  ];
  for (const [program, keys, query] of cases) {
    const { context, page } = await open(program, runOf(keys, ...query));
    const expected = headless(program, keys);
    assert.equal(await ended(page), expected.code, `${program} ${keys}`);
    await assertSamePicture(page, expected.png, `${program} ?keys=${keys}`);
    await context.close();
  }
});

test('at every ?speed= the page with ?keys= and ?clock= is the headless run of the same keys and clock', async () => {
  const cases = [
    ['dice', '1000\n', '10:00:00.00'],
    ['dice', '300\n', '23:59:59.90'],
    ['hats', 'x120\n4\n{wait 100}y', '10:00:00.00'],
    ['galton', '\n{wait 500}12\n', '10:00:00.00'],
  ];
  for (const speed of ['0.5', '1', '7.5', '100']) {
    for (const [program, keys, clock] of cases) {
      if (program === 'galton' && Number(speed) < 7.5) continue;  // 19 s of Delays at speed 1
      if (program === 'hats' && Number(speed) < 1) continue;
      const { context, page } = await open(program, runOf(keys, `clock=${clock}`, `speed=${speed}`));
      const expected = headless(program, keys, '--clock', clock);
      assert.equal(await ended(page, 60000), expected.code, `${program} at speed ${speed}`);
      await assertSamePicture(page, expected.png, `${program} ${JSON.stringify(keys)} at ?speed=${speed}`);
      await context.close();
    }
  }
});

test('?trial= holds each throw for its time and ends on the headless picture', async () => {
  // 200 throws of 10 ms at speed 2: a second of pauses, no program time.
  const started = Date.now();
  const { context, page } = await open('dice', runOf('200\n', 'clock=10:00:00.00', 'trial=10', 'speed=2'));
  assert.equal(await ended(page), 0);
  const lasted = Date.now() - started;
  assert.ok(lasted >= 1000, `200 throws held 10 ms at speed 2 lasted ${lasted} ms, under 1 s`);
  await assertSamePicture(page, headless('dice', '200\n', '--clock', '10:00:00.00').png, 'dice ?trial=10');
  for (const value of ['60001', '4.5', '-1']) {
    await page.goto(pageUrl('dice', `trial=${value}`));
    await page.waitForFunction(() => document.body.dataset.state !== 'loading');
    assert.equal(await state(page), 'refused', `trial=${value}`);
    assert.match(await statusText(page), new RegExp(`trial=${value}.*0 a 60000 ms`), `trial=${value}`);
  }
  await context.close();
});
