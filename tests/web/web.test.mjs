// SPDX-License-Identifier: MIT
// The web page in headless Chromium against the Linux program: the same
// replays leave the same exit status, state dump, screenshot, recording
// and save; a save outlives a reload; a windowed run shows the title and
// walks with held keys; the data's failures and a browser's lacks are said
// on the page. Run by ./test --web.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  Work, freshFolder, freshPage, play, readPageFile, runLinux, startBrowser, startServer,
  wanderReplay, workUrl,
} from './harness.mjs';

const Source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const Outputs = ['state.json', 'shot.png', 'recorded.txt'];

let server, base, browser;
before(async () => {
  fs.rmSync(Work, { recursive: true, force: true });
  fs.mkdirSync(Work, { recursive: true });
  ({ server, base } = await startServer());
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Both programs play `replay` (from the state file `state`) headless, each
// keeping the replay's save in its folder's qdww.sav; what each leaves.
async function both(name, replay, { state } = {}) {
  const dir = path.join(Work, name);
  freshFolder(path.join(dir, 'linux'));
  fs.copyFileSync(replay, path.join(dir, 'replay.txt'));
  const options = ['--headless', '--play', '../replay.txt', '--record', 'recorded.txt',
    '--dump-state', 'state.json', '--screenshot', 'shot.png', '--save-to', 'qdww.sav'];
  let query = `headless&play=${workUrl(path.join(dir, 'replay.txt'))}` +
    '&record=recorded.txt&dump-state=state.json&screenshot=shot.png&save-to=qdww.sav';
  if (state) {
    fs.copyFileSync(state, path.join(dir, 'start.json'));
    options.push('--load-state', '../start.json');
    query += `&load-state=${workUrl(path.join(dir, 'start.json'))}`;
  }
  const linux = { status: runLinux(path.join(dir, 'linux'), options) };
  for (const f of Outputs) linux[f] = readIfThere(path.join(dir, 'linux', f));
  linux['qdww.sav'] = readIfThere(path.join(dir, 'linux', 'qdww.sav'));

  const page = await freshPage(browser);
  try {
    const web = { status: await play(page, base, query) };
    for (const f of Outputs) web[f] = await readPageFile(page, '/run/' + f);
    web['qdww.sav'] = await readPageFile(page, '/save/qdww.sav');
    assert.deepEqual(page.problems, [], 'errors on the page');
    return { linux, web, page };
  } catch (e) {
    await page.context.close();
    throw e;
  }
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function readIfThere(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

function assertSame(name, { linux, web }) {
  assert.ok(linux['state.json'], `${name}: the Linux program wrote no state dump`);
  assert.equal(web.status, linux.status, `${name}: exit status`);
  for (const f of [...Outputs, 'qdww.sav']) {
    assert.equal(web[f] === null, linux[f] === null, `${name}: ${f} written by one only`);
    if (linux[f]) assert.ok(web[f].equals(linux[f]), `${name}: ${f} differs`);
  }
}

describe('the same replays play the same in the browser', { concurrency: 4 }, () => {
  const cases = [];
  for (const f of fs.readdirSync(path.join(Source, 'tests/crosscheck')).sort()) {
    if (f.endsWith('.replay')) cases.push({ name: 'crosscheck-' + f.replace(/\.replay$/, ''),
      replay: path.join(Source, 'tests/crosscheck', f) });
  }
  const long = fs.readFileSync(path.join(Source, 'tests/replays/LIST'), 'utf8').split(/\s+/).filter(Boolean);
  for (const name of long) {
    const state = path.join(Source, 'tests/replays', name + '.json');
    cases.push({ name: 'long-' + name, replay: path.join(Source, 'tests/replays', name + '.txt'),
      state: fs.existsSync(state) ? state : undefined });
  }
  for (const c of cases) {
    test(c.name, async () => {
      const r = await both(c.name, c.replay, { state: c.state });
      await r.page.context.close();
      assertSame(c.name, r);
    });
  }
  test('a long generated walk (13 minutes of play)', async () => {
    const file = path.join(Work, 'wander.replay');
    fs.writeFileSync(file, wanderReplay());
    const r = await both('wander', file);
    await r.page.context.close();
    assertSame('wander', r);
  });
});

describe('saves', () => {
  test('a save written by SAVEEND is the same bytes, kept, and read back after a reload', async () => {
    const r = await both('saveend', path.join(Source, 'tests/crosscheck/saveend.txt'));
    try {
      assertSame('saveend', r);
      assert.equal(r.web['qdww.sav'].readUInt32LE(20), 32, 'the save holds no saved game');
      // A reload of the same page reads the save back from the browser's
      // storage, and CONTINUE plays on from it as Linux does from its file.
      const dir = path.join(Work, 'continue');
      freshFolder(path.join(dir, 'linux'), path.join(Work, 'saveend', 'linux', 'qdww.sav'));
      const replay = path.join(Source, 'tests/crosscheck/continue.txt');
      fs.copyFileSync(replay, path.join(dir, 'replay.txt'));
      const linuxStatus = runLinux(path.join(dir, 'linux'),
        ['--headless', '--play', '../replay.txt', '--dump-state', 'state.json']);
      const status = await play(r.page, base,
        `headless&play=${workUrl(path.join(dir, 'replay.txt'))}&dump-state=state.json`);
      assert.equal(status, linuxStatus);
      const web = await readPageFile(r.page, '/run/state.json');
      assert.ok(web && web.equals(fs.readFileSync(path.join(dir, 'linux', 'state.json'))),
        'continuing after the reload is not continuing from the Linux save');
    } finally {
      await r.page.context.close();
    }
  });
});

describe('a windowed run', () => {
  test('shows the title as the Linux program draws it, at a whole multiple', async () => {
    const dir = path.join(Work, 'title');
    freshFolder(path.join(dir, 'linux'));
    runLinux(path.join(dir, 'linux'), ['--headless', '--frames', '150', '--screenshot', 'shot.png']);
    const native = fs.readFileSync(path.join(dir, 'linux', 'shot.png'));
    const page = await freshPage(browser);
    try {
      await page.setViewport({ width: 1000, height: 600 });
      await page.goto(`${base}/index.html`);
      await page.waitForFunction(() => Page.running, { timeout: 60000 });
      await sleep(2000);   // the title is still from frame 150 on
      // What the canvas shows, pixel for pixel, against the native picture.
      const shown = await page.evaluate(async (png) => {
        const canvas = document.getElementById('canvas');
        const img = new Image();
        img.src = 'data:image/png;base64,' + png;
        await img.decode();
        const ref = new OffscreenCanvas(img.width, img.height).getContext('2d');
        ref.drawImage(img, 0, 0);
        const a = ref.getImageData(0, 0, img.width, img.height).data;
        const b = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let differ = 0;
        for (let i = 0; i < a.length; i++) differ += a[i] !== b[i];
        const box = canvas.getBoundingClientRect();
        return { w: canvas.width, h: canvas.height, differ, cssW: box.width, cssH: box.height,
          note: document.getElementById('note').textContent };
      }, native.toString('base64'));
      assert.equal(shown.w, 224);
      assert.equal(shown.h, 144);
      assert.equal(shown.differ, 0, 'the canvas does not show the title as Linux draws it');
      // 1000 x 600 less the help beside it: three times.
      assert.equal(shown.cssW, 224 * 3);
      assert.equal(shown.cssH, 144 * 3);
      await page.screenshot({ path: path.join(dir, 'page.png') });
      assert.deepEqual(page.problems, []);
    } finally {
      await page.context.close();
    }
  });

  test('walks with held keys, and the first key starts the sound', async () => {
    // Where the hero stands right after START, by the Linux program.
    const dir = path.join(Work, 'walk');
    freshFolder(path.join(dir, 'linux'));
    fs.writeFileSync(path.join(dir, 'start.txt'), '1 NONE\n1 Z\n30 NONE\n');
    runLinux(path.join(dir, 'linux'), ['--headless', '--play', '../start.txt', '--dump-state', 'state.json']);
    const start = JSON.parse(fs.readFileSync(path.join(dir, 'linux', 'state.json'), 'utf8'));

    const page = await freshPage(browser);
    try {
      await page.goto(`${base}/index.html?record=recorded.txt&dump-state=state.json`);
      await page.waitForFunction(() => Page.running, { timeout: 60000 });
      // Headless Chromium lets any page play sound; a browser that keeps
      // it suspended until the first key is played by suspending it here.
      const audio = () => page.evaluate(() => Module.SDL2?.audioContext?.state);
      await page.evaluate(() => Module.SDL2.audioContext.suspend());
      assert.equal(await audio(), 'suspended');
      await sleep(1000);   // the title's first frames: its music starts
      // Each key held for longer than a frame, as a player's is.
      const hold = async (key, ms) => {
        await page.keyboard.down(key);
        await sleep(ms);
        await page.keyboard.up(key);
        await sleep(150);
      };
      await hold('KeyZ', 150);        // START
      await sleep(500);
      assert.equal(await audio(), 'running', 'the first key did not start the sound');
      await hold('ArrowUp', 1200);
      await hold('Escape', 150);      // ends the program
      await page.waitForFunction(() => Page.ended, { timeout: 30000 });
      assert.deepEqual(page.problems, []);
      const recorded = (await readPageFile(page, '/run/recorded.txt')).toString();
      assert.match(recorded, /^\d+ 0x10$/m, 'no SHOT (Z) was recorded');
      const ups = [...recorded.matchAll(/^(\d+) 0x8$/gm)].reduce((n, m) => n + Number(m[1]), 0);
      assert.ok(ups >= 60, `UP was held for ${ups} polls only`);
      const state = JSON.parse((await readPageFile(page, '/run/state.json')).toString());
      assert.equal(state.Loop, 'field');
      assert.equal(state.RoomY, start.RoomY);
      assert.ok(state.ActorY[0] < start.ActorY[0] - 20,
        `the hero went from y ${start.ActorY[0]} to ${state.ActorY[0]} only`);
    } finally {
      await page.context.close();
    }
  });
});

describe('what the page says', () => {
  const cases = [
    { name: 'a missing data archive', path: '/nodata/index.html?headless&frames=10',
      says: /cannot read the tile sheet.*qddat\.dat did not load \(qddat\.dat: 404/ },
    { name: 'a damaged data archive', path: '/damaged/index.html?headless&frames=10',
      says: /cannot read the tile sheet/ },
  ];
  for (const c of cases) {
    test(c.name + ' is said in its one line', async () => {
      const page = await freshPage(browser);
      try {
        await page.goto(base + c.path);
        await page.waitForFunction(() => Page.ended, { timeout: 60000 });
        const note = await page.$eval('#note', (n) => ({ text: n.textContent, cls: n.className, hidden: n.hidden }));
        assert.match(note.text, c.says);
        assert.equal(note.cls, 'problem');
        assert.equal(note.hidden, false);
        assert.notEqual(await page.evaluate(() => Page.status), 0);
      } finally {
        await page.context.close();
      }
    });
  }
  const lacks = [
    { name: 'WebAssembly', remove: 'WebAssembly', says: /cannot run WebAssembly/ },
    { name: 'IndexedDB', remove: 'indexedDB', says: /no IndexedDB/ },
  ];
  for (const c of lacks) {
    test(`a browser without ${c.name} is told so`, async () => {
      const page = await freshPage(browser);
      try {
        await page.evaluateOnNewDocument((name) => {
          Object.defineProperty(window, name, { value: undefined, configurable: true });
        }, c.remove);
        await page.goto(base + '/index.html');
        const note = await page.$eval('#note', (n) => ({ text: n.textContent, cls: n.className }));
        assert.match(note.text, c.says);
        assert.equal(note.cls, 'problem');
      } finally {
        await page.context.close();
      }
    });
  }
});
