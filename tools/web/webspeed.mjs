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
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Busy time of the renderer's main thread in a trace: its top-level tasks.
function busyShare(trace, from, to) {
  const events = trace.traceEvents;
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' &&
    events.some((t) => t.pid === e.pid && t.name === 'RunTask' && t.ts >= from));
  if (!main) return NaN;
  let busy = 0;
  for (const e of events) {
    if (e.pid !== main.pid || e.tid !== main.tid || e.ph !== 'X' || e.name !== 'RunTask') continue;
    const a = Math.max(e.ts, from), b = Math.min(e.ts + e.dur, to);
    if (b > a) busy += b - a;
  }
  return busy / (to - from);
}

async function windowed(label, query, keys) {
  const page = await freshPage(browser);
  await page.goto(`${base}/index.html?frame-stats&frames=1250&${query}`);
  await page.waitForFunction(() => Page.running, { timeout: 60000 });
  const file = path.join(Work, `trace-${label}.json`);
  await page.tracing.start({ path: file, categories: ['toplevel', 'devtools.timeline'] });
  const from = await page.evaluate(() => performance.timeOrigin * 1000 + performance.now() * 1000);
  if (keys) await keys(page);
  await page.waitForFunction(() => Page.ended, { timeout: 120000, polling: 500 });
  const to = await page.evaluate(() => performance.timeOrigin * 1000 + performance.now() * 1000);
  await page.tracing.stop();
  const trace = JSON.parse(fs.readFileSync(file, 'utf8'));
  // Trace times are the browser's monotonic clock; the window is the span
  // of the page's own tasks between the two marks.
  const tasks = trace.traceEvents.filter((e) => e.name === 'RunTask' && e.ph === 'X').map((e) => e.ts);
  const first = Math.min(...tasks), last = Math.max(...tasks);
  const share = busyShare(trace, first, Math.max(first + 1, last));
  console.log(`--- ${label}: --frame-stats in the page's console`);
  console.log((await page.evaluate(() => Page.output)).join('\n'));
  console.log(`  Chromium's tracing: the page's main thread busy ${(100 * share).toFixed(1)} % ` +
    `of ${((last - first) / 1e6).toFixed(1)} s (${((to - from) / 1e6).toFixed(1)} s by the page's clock)`);
  await page.context.close();
}

await windowed('title', '');
await windowed('play', 'play=' + workUrl(writeWalk()), null);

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
