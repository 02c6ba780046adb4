// The browser edition in the other engines: Firefox ESR (Gecko, driven by
// puppeteer-core over WebDriver BiDi) and WebKitGTK's MiniBrowser (WebKit,
// Safari's engine, through WebKitWebDriver: plain WebDriver over HTTP, under
// an Xvfb of its own). In each: the exactness runs typed ahead through the
// address, a run typed with key events, and a run on the keypad, each
// ending on the headless host's picture pixel for pixel.
//   WEB_PAGES=build-web/bin NATIVE_BIN=build/bin node --test web_engines.cjs
// WEB_ENGINES_LIST=1 prints the scenarios' names; WEB_ENGINES_ONLY=<name>
// runs that one (web_engines.sh says when its engine is not installed).
'use strict';
const nodeTest = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { headlessRun, pageAddress, pictureComparison } = require('./web_support.cjs');

const ENGINES = ['firefox', 'webkit'];
const SCENARIOS = ['exactness', 'typed', 'keypad'];
const names = ENGINES.flatMap((engine) => SCENARIOS.map((scenario) => `${engine}_${scenario}`));
if (process.env.WEB_ENGINES_LIST === '1') {
  console.log(names.join('\n'));
  process.exit(0);
}
const ONLY = process.env.WEB_ENGINES_ONLY;
if (ONLY !== undefined && !names.includes(ONLY)) throw new Error(`no test named ${ONLY}`);

const PAGES = process.env.WEB_PAGES;
const NATIVE_BIN = process.env.NATIVE_BIN;
const FIREFOX = '/usr/bin/firefox-esr';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'web-engines-'));
nodeTest.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// --- The headless host and the pages ------------------------------------------

const headlessPng = (program, keys, ...options) => headlessRun(NATIVE_BIN, scratch, program, keys, ...options).png;
const pageUrl = (program, query = '', folder = PAGES) => pageAddress(folder, program, query);

// A copy of a page on a device that says it has a touch screen, as a
// tablet's browser does: the keypad shows.
function touchScreenCopy(program) {
  const html = fs.readFileSync(path.join(PAGES, `${program}.html`), 'utf8');
  const said = '<head>\n<script>Object.defineProperty(Navigator.prototype, "maxTouchPoints", { get: () => 5 });</script>';
  const folder = fs.mkdtempSync(path.join(scratch, 'touch-'));
  fs.writeFileSync(path.join(folder, `${program}.html`), html.replace('<head>', said));
  return folder;
}

// --- The engines ------------------------------------------------------------------
// Each gives: goto(url), evaluate(function, ...args) (its promise awaited),
// type(text) (key events; '\n' is Enter), click(selector), close().

async function firefox() {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true,
                                           protocol: 'webDriverBiDi' });
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  return {
    errors,
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    type: async (text) => {
      for (const c of text) await (c === '\n' ? page.keyboard.press('Enter') : page.keyboard.type(c));
    },
    click: (selector) => page.click(selector),
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// An X server of its own, on the display it chose.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let said = '';
    xvfb.stdio[3].on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve({ process: xvfb, display: ':' + said.trim() });
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

async function webkit() {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, DISPLAY: xvfb.display }, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const response = await fetch(base + where, { method, headers: { 'content-type': 'application/json' },
                                                 body: body && JSON.stringify(body) });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  let session;
  for (let tries = 0; !session; tries++) {
    try {
      session = await call('POST', '/session', { capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } } });
    } catch (e) {
      if (tries > 50) throw e;
      await new Promise((resolve) => setTimeout(resolve, 100));  // the driver still starting
    }
  }
  const at = `/session/${session.sessionId}`;
  await call('POST', `${at}/window/rect`, { width: 1024, height: 768 });
  const keyCode = (c) => (c === '\n' ? '\uE007' : c);
  return {
    errors: [],
    goto: (url) => call('POST', `${at}/url`, { url }),
    evaluate: async (fn, ...args) => {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1))).then(done, (e) => done({ thrown: String(e) }));`;
      const value = await call('POST', `${at}/execute/async`, { script, args });
      if (value && value.thrown) throw new Error(value.thrown);
      return value;
    },
    type: (text) => call('POST', `${at}/actions`, { actions: [{ type: 'key', id: 'keyboard',
      actions: Array.from(text).flatMap((c) => [{ type: 'keyDown', value: keyCode(c) }, { type: 'keyUp', value: keyCode(c) }]) }] }),
    click: async (selector) => {
      const element = await call('POST', `${at}/element`, { using: 'css selector', value: selector });
      await call('POST', `${at}/element/${Object.values(element)[0]}/click`, {});
    },
    close: async () => {
      await call('DELETE', at).catch(() => {});
      driver.kill();
      xvfb.process.kill();
    },
  };
}

const OPEN = { firefox, webkit };

// --- Scenarios --------------------------------------------------------------------

async function untilState(browser, wanted, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    const state = await browser.evaluate(() => document.body.dataset.state);
    if (wanted.includes(state)) return state;
    if (Date.now() > until) assert.fail(`the page stayed '${state}', not ${wanted}`);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

async function endsOnPicture(browser, png, what) {
  assert.equal(await untilState(browser, ['ended']), 'ended', what);
  assert.equal(await browser.evaluate(() => document.body.dataset.exitCode), '0', what);
  const compared = await browser.evaluate(pictureComparison, png);
  assert.deepEqual(compared.canvas, compared.expected, `${what}: canvas size`);
  assert.equal(compared.differing, 0, `${what}: pixels that differ from the headless screenshot`);
}

const RUNS = {
  // Typed ahead through the address: the runs that must equal headless.
  exactness: async (browser) => {
    const runs = [
      ['galton', 'speed=100', '4\n', []],
      ['dice', 'clock=12:34:56.78', '250\n', ['--clock', '12:34:56.78']],
      ['hats', 'speed=100', 'x100\n3\n{wait 100}y', []],
    ];
    for (const [program, query, keys, options] of runs) {
      await browser.goto(pageUrl(program, `${query}&keys=${encodeURIComponent(keys)}`));
      await endsOnPicture(browser, headlessPng(program, keys, ...options), `${program} ?keys=${JSON.stringify(keys)}`);
    }
  },
  // Key events, at the real pace where the program waits for them.
  typed: async (browser) => {
    await browser.goto(pageUrl('galton', 'speed=100'));
    await untilState(browser, ['running']);
    await browser.type('\n5\n');  // Enter alone does nothing, then 5 balls
    await endsOnPicture(browser, headlessPng('galton', '\n5\n'), 'galton typed Enter, 5, Enter');
  },
  // The keypad of a touch screen, touched at the real pace.
  keypad: async (browser) => {
    await browser.goto(pageUrl('galton', '', touchScreenCopy('galton')));
    await untilState(browser, ['running']);
    assert.equal(await browser.evaluate(() => !document.getElementById('keypad').hidden), true, 'no keypad');
    for (const key of ['7', 'Backspace', '3', 'Enter']) await browser.click(`#keypad [data-key="${key}"]`);
    await endsOnPicture(browser, headlessPng('galton', '3\n'), 'galton 7, Backspace, 3, Enter on the keypad');
    assert.equal(await browser.evaluate(() => document.getElementById('keypad').hidden), true, 'the keypad at the end');
  },
};

for (const name of names) {
  if (ONLY !== undefined && name !== ONLY) continue;
  const [engine, scenario] = name.split('_');
  nodeTest.test(name, async () => {
    const browser = await OPEN[engine]();
    try {
      await RUNS[scenario](browser);
      assert.deepEqual(browser.errors, [], `${engine}: errors on the console`);
    } finally {
      await browser.close();
    }
  });
}
