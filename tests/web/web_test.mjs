// The player in a web browser, driven in Debian's headless Chromium by puppeteer-core and
// compared with zavik-run. Each case starts its own server and browser and stops both.
//   node web_test.mjs --case NAME --site DIR --run ZAVIK_RUN --modules DIR --demo FILE
//                     --guests DIR --keys FILE --files FILE --hostile FILE --work DIR
//                     [--chromium PATH]
// Prints "1 passed, 0 failed" or "0 passed, 1 failed" and exits 0 or 1.
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startServer } from './site_server.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const require = createRequire(path.join(path.resolve(args.modules), 'noop.js'));
const puppeteer = require('puppeteer-core');
const work = path.join(args.work, args.case);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

// Text printed in the window font comes from the desktop's glyphs (the page's glyph atlas),
// so a window equals zavik-run's bit for bit, text and all.

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function zavikRun(argv) {
  const r = spawnSync(args.run, argv, { encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

async function withPage(query, extra, body, viewport = { width: 1024, height: 800 }) {
  const { server, url } = await startServer(args.site, extra);
  const browser = await puppeteer.launch({
    executablePath: args.chromium || '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'],
    userDataDir: path.join(work, 'profile'),
  });
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    if (process.env.ZAVIK_WEB_VERBOSE) page.on('console', (m) => console.error('page:', m.text()));
    await page.goto(url + query);
    await page.evaluate(() => window.zavikPage.ready);
    await body(page, url);
    check(errors.length === 0, `the page reported errors: ${errors.join('; ')}`);
  } finally {
    await browser.close();
    await new Promise((r) => server.close(r));
  }
}

// Runs puppeteer's key presses at given ticks of a virtual-time run: [[tick, key], ...].
async function playScript(page, script, totalTicks) {
  let at = 0;
  for (const [tick, key] of script) {
    if (tick > at) await page.evaluate((n) => window.zavikPage.step(n), tick - at);
    at = tick;
    await page.keyboard.press(key);
  }
  if (totalTicks > at) await page.evaluate((n) => window.zavikPage.step(n), totalTicks - at);
}

// zavik-run's events for the same presses.
const EventNames = { ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Enter: 'enter', Escape: 'esc' };
function eventsFile(script) {
  const file = path.join(work, 'events.txt');
  fs.writeFileSync(file, script.map(([tick, key]) => `${tick} key ${EventNames[key]}\n`).join(''));
  return file;
}

// Compares window `slot`'s canvas with a PNG of zavik-run's, in the page.
async function compareWithPng(page, slot, pngName) {
  return page.evaluate(async (slot, pngUrl) => {
    const canvas = window.zavikPage.canvas(slot);
    const img = new Image();
    img.src = pngUrl;
    await img.decode();
    const ref = new OffscreenCanvas(img.width, img.height).getContext('2d');
    ref.drawImage(img, 0, 0);
    const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const b = ref.getImageData(0, 0, img.width, img.height).data;
    const result = { width: canvas.width, height: canvas.height, refWidth: img.width, refHeight: img.height, diff: 0, rows: [] };
    if (canvas.width !== img.width || canvas.height !== img.height) return result;
    const rows = new Set();
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        ++result.diff;
        rows.add(Math.floor(i / 4 / canvas.width));
      }
    }
    result.rows = [...rows].sort((x, y) => x - y);
    return result;
  }, slot, `/extra/${pngName}`);
}

function expectPixelsMatch(result, what) {
  check(result.width === result.refWidth && result.height === result.refHeight,
    `${what}: the canvas is ${result.width}x${result.height}, zavik-run's window ${result.refWidth}x${result.refHeight}`);
  if (process.env.ZAVIK_WEB_VERBOSE) console.error(`${what}: ${result.diff} pixels differ, rows ${result.rows.join(',')}`);
  check(result.diff === 0, `${what}: ${result.diff} pixels differ, on rows ${result.rows.join(',')}`);
}

// The bright head of the snake: the box of its pixels in the window's canvas.
async function snakeHead(page) {
  return page.evaluate(() => {
    const c = window.zavikPage.canvas(0);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let box = null;
    for (let y = 0; y < c.height; ++y) {
      for (let x = 0; x < c.width; ++x) {
        const i = (y * c.width + x) * 4;
        if (d[i] < 0x40 && d[i + 1] > 0xA0 && d[i + 2] < 0x40) {
          if (!box) box = { left: x, top: y, right: x, bottom: y };
          box.left = Math.min(box.left, x); box.right = Math.max(box.right, x);
          box.top = Math.min(box.top, y); box.bottom = Math.max(box.bottom, y);
        }
      }
    }
    return box;
  });
}

// Records a session in the page in its own time: starts recording, presses the keys a
// quarter of a second apart, and ends the run in order. Returns the recording's file. A key
// is puppeteer's name, or { vk, typed } for a character no key of puppeteer's types.
async function recordInPage(query, extra, keys) {
  const recFile = path.join(work, 'page.rec');
  await withPage(query, extra, async (page) => {
    await page.waitForFunction(() => window.zavikPage.ticks() > 3);
    await page.click('#record');
    await page.waitForFunction(() => window.zavikPage.ticks() > 10);
    await page.focus('canvas');
    for (const key of keys) {
      if (typeof key === 'string') await page.keyboard.press(key);
      else await page.evaluate(({ vk, typed }) => window.zavikPage.key('down', vk, typed.codePointAt(0)), key);
      await new Promise((r) => setTimeout(r, 250));
    }
    const text = await page.evaluate(() => window.zavikPage.closeRun());
    check(text && text.startsWith('zavik-recording'), `no recording: ${String(text).slice(0, 80)}`);
    fs.writeFileSync(recFile, text);
  });
  return recFile;
}

const DemoScript = [[5, 'ArrowRight'], [30, 'ArrowDown'], [45, 'ArrowLeft']];
const DemoTicks = 70;

const cases = {
  // The demo starts by default and shows its window; the console's toggles act on it.
  async demo_runs() {
    await withPage('?virtual', {}, async (page) => {
      await page.evaluate(() => window.zavikPage.step(10));
      const state = await page.evaluate(() => ({
        slots: window.zavikPage.slots(), ended: window.zavikPage.ended(), boxes: window.zavikPage.boxes,
        visible: !window.zavikPage.canvas(0).hidden, title: document.title, ticks: window.zavikPage.ticks(),
      }));
      check(state.slots.includes(0) && state.visible, `no window shows: ${JSON.stringify(state)}`);
      check(!state.ended && state.boxes.length === 0, `the demo did not run: ${JSON.stringify(state)}`);
      check(state.ticks === 10, `ran ${state.ticks} ticks, not 10`);
      check(/Snake/.test(state.title), `the page's title is ${state.title}`);

      // The console: "LOG" logs the commands the program runs; "emu" off pauses it.
      await page.click('#show-console');
      const toggle = (caption) => page.evaluate((c) => [...document.querySelectorAll('#toggles button')]
        .find((b) => b.textContent === c).click(), caption);
      const pressed = (caption) => page.evaluate((c) => [...document.querySelectorAll('#toggles button')]
        .find((b) => b.textContent === c).getAttribute('aria-pressed'), caption);
      await toggle('LOG');
      await page.evaluate(() => window.zavikPage.step(10));
      await page.waitForFunction(() => document.getElementById('log').textContent.length > 0, { timeout: 5000 });
      check(await pressed('LOG') === 'true', 'the LOG toggle does not show as on');
      await toggle('emu');
      await page.evaluate(() => window.zavikPage.step(1));
      await page.waitForFunction(() => [...document.querySelectorAll('#toggles button')]
        .find((b) => b.textContent === 'emu').getAttribute('aria-pressed') === 'false', { timeout: 5000 });
    });
  },

  // Keys typed through the page move the snake, in the page's own time.
  async keys_move_snake() {
    await withPage('', {}, async (page) => {
      await page.waitForFunction(() => window.zavikPage.ticks() > 10);
      const before = await snakeHead(page);
      check(before, 'no snake head on the canvas');
      await new Promise((r) => setTimeout(r, 300));
      const still = await snakeHead(page);
      check(JSON.stringify(still) === JSON.stringify(before), 'the snake moved before a key was pressed');
      await page.focus('canvas');
      const pressedAt = await page.evaluate(() => window.zavikPage.ticks());
      await page.keyboard.press('ArrowUp');
      await page.waitForFunction((t0) => window.zavikPage.ticks() > t0 + 15, {}, pressedAt);
      const after = await snakeHead(page);
      check(after && after.top < before.top, `the head did not move up: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    });
  },

  // On a phone-sized screen the on-screen keys steer the snake; its crash's tone file is
  // taken by WebAudio (in virtual time the tone is over before it could be heard).
  async phone_keys_and_tone() {
    await withPage('?virtual', {}, async (page) => {
      await page.evaluate(() => window.zavikPage.step(5));
      const keysShown = await page.$eval('#keys', (e) => getComputedStyle(e).display !== 'none');
      check(keysShown, 'no on-screen keys on a phone-sized screen');
      const before = await snakeHead(page);
      await page.tap('#keys button[aria-label="Up"]');
      await page.evaluate(() => window.zavikPage.step(10));
      const after = await snakeHead(page);
      check(before && after && after.top < before.top, `the head did not move up: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
      await page.evaluate(() => window.zavikPage.step(150));
      await page.waitForFunction(() => window.zavikPage.tones().decoded > 0, { timeout: 10000 });
    }, { width: 390, height: 844, isMobile: true, hasTouch: true });
  },

  // The canvas equals zavik-run's screenshot after the same input in virtual time.
  async pixels_match_zavik_run() {
    const shots = path.join(work, 'shots');
    fs.mkdirSync(shots);
    const r = zavikRun(['--ticks', String(DemoTicks), '--events', eventsFile(DemoScript), '--screenshots', shots, args.demo]);
    check(r.status === 3, `zavik-run: status ${r.status}: ${r.stderr}`);
    await withPage('?virtual', { 'window0.png': path.join(shots, 'window0.png') }, async (page) => {
      await playScript(page, DemoScript, DemoTicks);
      expectPixelsMatch(await compareWithPng(page, 0, 'window0.png'), 'after the script');
    });
  },

  // The C example (stopwatch.c, built with the SDK: a profile image) runs in the page: its
  // window shows, it neither ends nor shows a box in 100 ticks of virtual time, and its
  // canvas equals zavik-run's screenshot bit for bit, the two Shift-JIS help lines included.
  async c_example_runs() {
    const image = path.join(path.dirname(args.demo), 'stopwatch.bin');
    const shots = path.join(work, 'shots');
    fs.mkdirSync(shots);
    const r = zavikRun(['--ticks', '100', '--screenshots', shots, image]);
    check(r.status === 3, `zavik-run: status ${r.status}: ${r.stderr}`);
    await withPage('?virtual&image=/extra/stopwatch.bin', { 'stopwatch.bin': image, 'window0.png': path.join(shots, 'window0.png') },
      async (page) => {
        await page.evaluate(() => window.zavikPage.step(100));
        const state = await page.evaluate(() => ({
          slots: window.zavikPage.slots(), ended: window.zavikPage.ended(), boxes: window.zavikPage.boxes,
          visible: !window.zavikPage.canvas(0).hidden, ticks: window.zavikPage.ticks(),
        }));
        check(state.slots.includes(0) && state.visible, `no window shows: ${JSON.stringify(state)}`);
        check(!state.ended && state.boxes.length === 0, `the C example did not run: ${JSON.stringify(state)}`);
        check(state.ticks === 100, `ran ${state.ticks} ticks, not 100`);
        expectPixelsMatch(await compareWithPng(page, 0, 'window0.png'), 'after 100 ticks');
      });
  },

  // A text box of the font bitmap's glyphs, in a window without a caption: equal bit for bit.
  async font_bitmap_box_bit_for_bit() {
    const shots = path.join(work, 'shots');
    fs.mkdirSync(shots);
    const image = path.join(args.guests, 'bitmap_text.bin');
    const r = zavikRun(['--ticks', '10', '--screenshots', shots, image]);
    check(r.status === 3, `zavik-run: status ${r.status}: ${r.stderr}`);
    await withPage('?virtual&image=/extra/bitmap_text.bin', { 'bitmap_text.bin': image, 'window0.png': path.join(shots, 'window0.png') },
      async (page) => {
        await page.evaluate(() => window.zavikPage.step(10));
        const result = await compareWithPng(page, 0, 'window0.png');
        check(result.width === result.refWidth && result.height === result.refHeight && result.width > 1,
          `the canvas is ${result.width}x${result.height}, zavik-run's window ${result.refWidth}x${result.refHeight}`);
        check(result.diff === 0, `${result.diff} pixels differ, on rows ${result.rows.join(',')}`);
      });
  },

  // A state saved in the page loads in zavik-run, and both go on to the same pixels.
  async state_loads_in_zavik_run() {
    const stateFile = path.join(work, 'page.zst');
    const shots = path.join(work, 'shots');
    fs.mkdirSync(shots);
    await withPage('?virtual', {}, async (page) => {
      await playScript(page, DemoScript.slice(0, 1), 20);
      const bytes = await page.evaluate(async () => [...await window.zavikPage.saveState()]);
      fs.writeFileSync(stateFile, Buffer.from(bytes));
    });
    const r = zavikRun(['--ticks', '40', '--load-state', stateFile, '--events', eventsFile([[10, 'ArrowDown']]),
      '--screenshots', shots, args.demo]);
    check(r.status === 3, `zavik-run --load-state: status ${r.status}: ${r.stderr}`);
    await withPage('?virtual', { 'window0.png': path.join(shots, 'window0.png'), 'page.zst': stateFile }, async (page) => {
      await page.evaluate(async () => {
        const bytes = new Uint8Array(await (await fetch('/extra/page.zst')).arrayBuffer());
        await window.zavikPage.loadState(bytes);
      });
      await playScript(page, [[10, 'ArrowDown']], 40);
      expectPixelsMatch(await compareWithPng(page, 0, 'window0.png'), 'after the state');
      // A file that is no state is refused with a reason, and the run goes on as it was.
      const before = await page.evaluate(() => window.zavikPage.canvas(0).toDataURL());
      const refused = await page.evaluate(() => window.zavikPage.loadState(new Uint8Array([1, 2, 3, 4]))
        .then(() => '', (e) => e.message));
      check(refused.length > 0, 'a file that is no state was loaded');
      check(await page.evaluate(() => window.zavikPage.canvas(0).toDataURL()) === before, 'a refused state changed the run');
      await page.evaluate(() => window.zavikPage.step(2));
      check(!(await page.evaluate(() => window.zavikPage.ended())), 'the run ended after a refused state');
    });
  },

  // The quick slots keep a state of the image in the browser: loading one gives back the run
  // as it was saved, also after the page was opened again (IndexedDB).
  async state_slots() {
    await withPage('?virtual', {}, async (page, url) => {
      const pixels = () => page.evaluate(() => window.zavikPage.canvas(0).toDataURL('image/png'));
      const slot = async (value) => {
        await page.evaluate(() => document.getElementById('slot').dispatchEvent(new Event('focus')));
        await page.select('#slot', value);
        await page.waitForFunction(() => /^(Saved to|Slot \d loaded)/.test(document.getElementById('status').textContent), { timeout: 10000 });
        const status = await page.$eval('#status', (e) => e.textContent);
        await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        return status;
      };
      await playScript(page, DemoScript.slice(0, 1), 20);
      const saved = await pixels();
      check(await slot('save:1') === 'Saved to slot 1', 'the slot was not saved');
      await page.evaluate(() => window.zavikPage.step(20));
      check(await pixels() !== saved, 'the run did not go on after the save');
      check(await slot('load:1') === 'Slot 1 loaded', 'the slot was not loaded');
      check(await pixels() === saved, 'the loaded slot does not show the run as it was saved');
      await page.goto(`${url}?virtual`);
      await page.evaluate(() => window.zavikPage.ready);
      await page.evaluate(() => window.zavikPage.step(3));
      check(await slot('load:1') === 'Slot 1 loaded', 'the slot is gone when the page is opened again');
      check(await pixels() === saved, 'the slot loaded in the page opened again does not show the saved run');
    });
  },

  // A session recorded in the page, in its own time, replays identically in zavik-run: a
  // program that keeps every key event in its data memory, whose window shows no text.
  async recording_replays() {
    const recFile = await recordInPage(`?image=/extra/keys.bin`, { 'keys.bin': args.keys },
      ['ArrowRight', 'a', 'Enter', 'Escape']);
    const r = zavikRun(['--replay', recFile, args.keys]);
    check(r.status === 0 && /replay: identical/.test(r.stdout), `zavik-run --replay: status ${r.status}: ${r.stdout} ${r.stderr}`);
  },

  // A character typed in the page is handed in as its CP932 code, a double-byte one as
  // well: the recording holds the pair (0x82A0 for "あ", as a negative 16-bit value), and
  // zavik-run replays it identically.
  async typed_pair_recorded() {
    const recFile = await recordInPage(`?image=/extra/keys.bin`, { 'keys.bin': args.keys },
      ['a', { vk: 0x41, typed: 'あ' }, { vk: 0x4B, typed: '漢' }, 'Escape']);
    const lines = fs.readFileSync(recFile, 'utf8').split('\n');
    const presses = lines.filter((l) => / key-press /.test(l)).map((l) => l.replace(/^\d+ \d+ /, ''));
    const expected = ['key-press 0 97', `key-press 0 ${0x82A0 - 0x10000}`, `key-press 0 ${0x8ABF - 0x10000}`, 'key-press 0 27'];
    check(JSON.stringify(presses) === JSON.stringify(expected), `the recording's typed characters: ${presses.join('; ')}`);
    const r = zavikRun(['--replay', recFile, args.keys]);
    check(r.status === 0 && /replay: identical/.test(r.stdout), `zavik-run --replay: status ${r.status}: ${r.stdout} ${r.stderr}`);
  },

  // The demo recorded in the page follows the recorded run tick for tick in zavik-run (the
  // instruction counts and the registers after every tick) and ends with the same data
  // memory and window pixels, the window-font text included.
  async recording_replays_demo() {
    const recFile = await recordInPage('', {}, ['ArrowRight', 'ArrowUp', 'ArrowLeft']);
    const r = zavikRun(['--replay', recFile, args.demo]);
    check(r.status === 0 && /replay: identical/.test(r.stdout), `zavik-run --replay: status ${r.status}: ${r.stdout} ${r.stderr}`);
    check(!/after tick|more than the recording holds|ended after tick/.test(r.stderr),
      `the replay left the recorded run: ${r.stderr}`);
  },

  // A message box, a Yes/No box and a file pick go through the page's own dialogs.
  async dialogs() {
    const image = path.join(args.guests, 'dialogs.bin');
    const pick = path.join(work, 'notes.txt');
    fs.writeFileSync(pick, 'picked in the page\n');
    await withPage('?virtual&image=/extra/dialogs.bin', { 'dialogs.bin': image }, async (page) => {
      const stepping = page.evaluate(() => window.zavikPage.step(5));
      stepping.catch(() => {});
      await page.waitForSelector('#box[open]');
      const text = await page.$eval('#box-text', (e) => e.textContent);
      check(text === 'SYSTEM API:対応していないAPIコードです\n[00CC]00000099', `the box says ${JSON.stringify(text)}`);
      await page.click('#box-ok');
      // The Yes/No box: Yes lets the program go on to the file dialog (No would end it).
      await page.waitForFunction(() => document.getElementById('box').open && !document.getElementById('box-yes').hidden);
      const question = await page.$eval('#box-text', (e) => e.textContent);
      check(question === 'タイマ時間差設定には対応していません\n無視しますか？', `the Yes/No box says ${JSON.stringify(question)}`);
      await page.click('#box-yes');
      await page.waitForSelector('#chooser[open]');
      const title = await page.$eval('#chooser-title', (e) => e.textContent);
      check(title === 'zavik:(open)', `the file dialog's title is ${title}`);
      const input = await page.$('#chooser-disk');
      await input.uploadFile(pick);
      await stepping;
      const end = await page.evaluate(() => window.zavikPage.ended());
      check(end && end.status === 0, `the program did not end in order after the pick: ${JSON.stringify(end)}`);
      const files = await page.evaluate(() => window.zavikPage.files());
      check(files.includes('notes.txt'), `the picked file is not in the virtual folder: ${files}`);
    });
  },

  // What the guest writes into the virtual folder can be downloaded from the page, and is
  // still there when the page is opened again (IndexedDB).
  async guest_files_download() {
    await withPage('?virtual&image=/extra/files.bin', { 'files.bin': args.files }, async (page, url) => {
      await page.evaluate(() => window.zavikPage.putFile('NOTES.TXT', new TextEncoder().encode('hello world, notes')));
      await page.evaluate(() => window.zavikPage.step(5));
      const end = await page.evaluate(() => window.zavikPage.ended());
      check(end && end.status === 0, `the program did not end in order: ${JSON.stringify(end)}`);
      const downloaded = async () => page.evaluate(async () => {
        const href = window.zavikPage.downloadLink('NOTES.TXT');
        return href ? [...new Uint8Array(await (await fetch(href)).arrayBuffer())] : null;
      });
      const expectWritten = (bytes, when) => {
        check(bytes && bytes.length === 32, `${when}: NOTES.TXT is ${bytes ? bytes.length : 'not there'}, not 32 bytes`);
        check(String.fromCharCode(...bytes.slice(0, 11)) === 'hello World', `${when}: NOTES.TXT begins ${String.fromCharCode(...bytes.slice(0, 11))}`);
      };
      expectWritten(await downloaded(), 'after the run');
      await page.evaluate(() => window.zavikPage.syncFolder());
      await page.goto(`${url}?virtual`);
      await page.evaluate(() => window.zavikPage.ready);
      expectWritten(await downloaded(), 'the page opened again');
    });
  },

  // A hostile image shows the same clear box as the desktop, and the run ends at once.
  async hostile_image() {
    const r = zavikRun(['--ticks', '5', args.hostile]);
    const box = (/^box: (.*)$/m.exec(r.stderr) || [])[1];
    check(r.status === 1 && box, `zavik-run: status ${r.status}: ${r.stderr}`);
    await withPage('?virtual&image=/extra/hostile.bin', { 'hostile.bin': args.hostile }, async (page) => {
      const stepping = page.evaluate(() => window.zavikPage.step(5));
      stepping.catch(() => {});
      await page.waitForSelector('#box[open]');
      const text = await page.$eval('#box-text', (e) => e.textContent);
      check(text.replace(/\r?\n/g, ' | ') === box, `the page's box says ${JSON.stringify(text)}, zavik-run's ${JSON.stringify(box)}`);
      await page.click('#box-ok');
      await stepping;
      const end = await page.evaluate(() => window.zavikPage.ended());
      check(end && end.status === 1, `the run did not end at once: ${JSON.stringify(end)}`);
      const status = await page.$eval('#status', (e) => e.textContent);
      check(status.includes(end.reason), `the page does not show why: ${status}`);
    });
  },
};

const run = cases[args.case];
if (!run) {
  console.error(`web_test: no case ${args.case}; cases: ${Object.keys(cases).join(' ')}`);
  process.exit(2);
}
try {
  await run();
  console.log(`web ${args.case}: 1 passed, 0 failed`);
} catch (e) {
  console.error(`web ${args.case}: ${e.stack || e.message}`);
  console.log(`web ${args.case}: 0 passed, 1 failed`);
  process.exit(1);
}
