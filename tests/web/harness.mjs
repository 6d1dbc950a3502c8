// SPDX-License-Identifier: MIT
// harness.mjs -- the web page under test: a static server on the loopback
// for the site folder (and the tests' own files), headless Chromium driven
// by puppeteer-core, and the Linux program run the same way for comparison.
//
// Environment (./test --web sets it): QW_SITE the site folder, QW_LINUX the
// native program, QW_DATA its data folder, QW_WORK a scratch folder,
// QW_NODE_MODULES where puppeteer-core is installed.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

export const Site = need('QW_SITE');
export const Linux = need('QW_LINUX');
export const Data = need('QW_DATA');
export const Work = need('QW_WORK');
const require = createRequire(path.join(need('QW_NODE_MODULES'), 'x.js'));
const puppeteer = require('puppeteer-core');

function need(name) {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set: run the web tests through ./test --web`);
  return v;
}

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json',
};

// The site at /, the scratch folder at /work/. Two variants of the site for
// the data's failures: /nodata/ has no archive, /damaged/ a damaged one.
export async function startServer() {
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://here').pathname);
    let root = Site;
    if (name.startsWith('/work/')) {
      root = Work;
      name = name.slice(5);
    } else {
      const variant = name.match(/^\/(nodata|damaged)(\/.*)$/);
      if (variant) {
        name = variant[2];
        if (name === '/qddat.dat') {
          if (variant[1] === 'nodata') return send(res, 404, 'no such file');
          const bytes = fs.readFileSync(path.join(Site, 'qddat.dat'));
          for (let i = 100; i < bytes.length; i += 997) bytes[i] ^= 0x5a;
          return send(res, 200, bytes, 'application/octet-stream');
        }
      }
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root)) return send(res, 403, 'outside');
    fs.readFile(file, (e, bytes) => {
      if (e) return send(res, 404, 'no such file');
      send(res, 200, bytes, Types[path.extname(file)] || 'application/octet-stream');
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, base: `http://127.0.0.1:${server.address().port}` };
}

function send(res, status, body, type = 'text/plain') {
  res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
  res.end(body);
}

// Debian's Chromium, headless. Its sandbox cannot start for root.
export function startBrowser() {
  const args = ['--autoplay-policy=user-gesture-required', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.QW_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// A page in a browser context of its own: its own IndexedDB, so its own saves.
export async function freshPage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.lines = [];
  page.problems = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => {
    if (!/ExitStatus/.test(String(e.message))) page.problems.push(String(e.message));
  });
  page.context = context;
  return page;
}

// Opens the page with the address's options and waits until the program
// has ended; returns its exit status (as the shell sees it, 0-255).
export async function play(page, base, query, timeout = 300000) {
  await page.goto(`${base}/index.html?${query}`);
  await page.waitForFunction(() => window.Page && Page.ended, { timeout, polling: 100 });
  const status = await page.evaluate(() => Page.status);
  return status === null ? null : status & 255;
}

// A file of the page's file system, as bytes; null when there is none.
export async function readPageFile(page, name) {
  const bytes = await page.evaluate((name) => {
    try {
      return Array.from(FS.readFile(name));
    } catch (e) {
      return null;
    }
  }, name);
  return bytes && Buffer.from(bytes);
}

// A fresh working folder with the data, and the save `save` if given.
export function freshFolder(dir, save) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  fs.symlinkSync(Data, path.join(dir, 'qddat'));
  if (save) fs.copyFileSync(save, path.join(dir, 'qdww.sav'));
}

// The Linux program in `dir` with these options; its exit status.
export function runLinux(dir, options) {
  const r = spawnSync(Linux, options, { cwd: dir, encoding: 'utf8', timeout: 600000 });
  if (r.error) throw r.error;
  fs.writeFileSync(path.join(dir, 'stderr.txt'), r.stderr);
  return r.status;
}

// A URL path under /work/ for a file of the scratch folder.
export function workUrl(file) {
  return '/work/' + path.relative(Work, file).split(path.sep).map(encodeURIComponent).join('/');
}

// A walk of 60000 polls, as tools/windows/crosscheck.sh's wander makes it:
// runs of held directions, now and then a jump, a shot, a spell's button
// or the menu's, never Escape; Park and Miller's generator.
export function wanderReplay() {
  let x = 20040229;
  const next = () => (x = (x * 16807) % 2147483647);
  const dir = ['NONE', 'UP', 'DOWN', 'LEFT', 'RIGHT', 'UP+LEFT', 'UP+RIGHT', 'DOWN+LEFT', 'DOWN+RIGHT'];
  const button = ['X', 'Z', 'C', 'A'];
  const lines = ['# generated by tools/windows/crosscheck.sh wander', '1 NONE', '1 Z'];
  let polls = 2;
  while (polls < 60000) {
    const d = dir[next() % 9];
    const n = 5 + (next() % 76);
    const b = next() % 10;
    if (b < 4) {
      lines.push('1 ' + (d === 'NONE' ? '' : d + '+') + button[b]);
      polls++;
    }
    lines.push(n + ' ' + d);
    polls += n;
  }
  return lines.join('\n') + '\n';
}
