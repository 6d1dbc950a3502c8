// SPDX-License-Identifier: MIT
// webspeed.mjs -- the web build's speed, as docs/DEVELOPING.md gives it:
//  1. a windowed run of 1250 game frames (1000 presents) at the title and
//     in play, with the page's own --frame-stats, and the share of the
//     page's main thread that Chromium's tracing finds busy meanwhile;
//  2. the composed frame: a long generated walk played headless with and
//     without --compose-every-frame, in the browser and by the Linux
//     program; the difference over the pictures composed is one picture.
//
//   ./test --web first (it builds and installs what this needs), then
//   tools/web/webspeed   (or node tools/web/webspeed.mjs with ./test's
//                         environment)
// It measures; it asserts nothing.
import fs from 'node:fs';
import path from 'node:path';

import {
  Work, freshFolder, freshPage, runLinux, startBrowser, startServer, wanderReplay, workUrl,
} from '../../tests/web/harness.mjs';

fs.mkdirSync(Work, { recursive: true });
const { server, base } = await startServer();
const browser = await startBrowser();

// Busy time of the page's main thread in a trace: the union of its tasks
// (ThreadControllerImpl::RunTask) over the span from its first task to its
// last. The page's renderer is the one whose main thread fired the timers.
function busyShare(trace) {
  const events = trace.traceEvents;
  const timers = new Map();
  for (const e of events) {
    if (e.name === 'TimerFire') timers.set(`${e.pid}:${e.tid}`, (timers.get(`${e.pid}:${e.tid}`) || 0) + 1);
  }
  const main = [...timers].sort((x, y) => y[1] - x[1])[0]?.[0];
  const tasks = events.filter((e) => `${e.pid}:${e.tid}` === main && e.ph === 'X' &&
    e.name === 'ThreadControllerImpl::RunTask').map((e) => [e.ts, e.ts + e.dur]).sort((x, y) => x[0] - y[0]);
  if (!tasks.length) return { share: NaN, span: 0 };
  let busy = 0, end = -Infinity;
  for (const [a, b] of tasks) {
    if (b <= end) continue;
    busy += b - Math.max(a, end);
    end = b;
  }
  const span = end - tasks[0][0];
  return { share: busy / span, span };
}

async function windowed(label, query) {
  const page = await freshPage(browser);
  await page.goto(`${base}/index.html?frame-stats&frames=1250&${query}`);
  await page.waitForFunction(() => Page.running, { timeout: 60000 });
  const file = path.join(Work, `trace-${label}.json`);
  await page.tracing.start({ path: file, categories: ['toplevel', 'devtools.timeline'] });
  await page.waitForFunction(() => Page.ended, { timeout: 120000, polling: 500 });
  await page.tracing.stop();
  const { share, span } = busyShare(JSON.parse(fs.readFileSync(file, 'utf8')));
  console.log(`--- ${label}: --frame-stats in the page's console`);
  console.log((await page.evaluate(() => Page.output)).join('\n'));
  console.log(`  Chromium's tracing: the page's main thread busy ${(100 * share).toFixed(1)} % ` +
    `of ${(span / 1e6).toFixed(1)} s`);
  await page.context.close();
}

await windowed('title', '');
await windowed('play', 'play=' + workUrl(writeWalk()));

function writeWalk() {
  // START, then walks and shots around the first rooms, held as a player
  // would: the replay drives a windowed run through its frames.
  const file = path.join(Work, 'speed-walk.txt');
  fs.writeFileSync(file, '1 NONE\n1 Z\n' + wanderReplay().split('\n').slice(3, 60).join('\n') + '\n');
  return file;
}

// The composed frame.
const walk = path.join(Work, 'wander.replay');
fs.writeFileSync(walk, wanderReplay());
async function webRun(compose) {
  const page = await freshPage(browser);
  await page.goto(`${base}/index.html?headless&play=${workUrl(walk)}&dump-state=state.json` +
    (compose ? '&compose-every-frame' : ''));
  await page.waitForFunction(() => Page.ended, { timeout: 300000, polling: 200 });
  const t = await page.evaluate(() => Page.endedAt - Page.startedAt);
  await page.context.close();
  return t;
}
function linuxRun(compose) {
  const dir = path.join(Work, 'speed-linux');
  freshFolder(dir);
  const t0 = process.hrtime.bigint();
  runLinux(dir, ['--headless', '--play', walk, ...(compose ? ['--compose-every-frame'] : [])]);
  return Number(process.hrtime.bigint() - t0) / 1e6;
}
const best = async (f, n = 3) => {
  let b = Infinity;
  for (let i = 0; i < n; i++) b = Math.min(b, await f());
  return b;
};
const frames = 60000;
const web = { plain: await best(() => webRun(false)), compose: await best(() => webRun(true)) };
const linux = { plain: await best(() => linuxRun(false)), compose: await best(() => linuxRun(true)) };
const per = (r) => ((r.compose - r.plain) * 1000 / frames).toFixed(1);
console.log('--- the composed frame: a 60000-frame walk headless, best of 3');
console.log(`  browser: ${web.plain.toFixed(0)} ms, composing every frame ${web.compose.toFixed(0)} ms: ${per(web)} us a picture`);
console.log(`  Linux:   ${linux.plain.toFixed(0)} ms, composing every frame ${linux.compose.toFixed(0)} ms: ${per(linux)} us a picture`);
await browser.close();
server.close();
