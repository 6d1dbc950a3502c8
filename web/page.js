// SPDX-License-Identifier: MIT
// page.js -- starts the game in this page: checks what the browser must
// have, takes the game's options from the page's address, lays out the
// program's files (the data archive, the save folder on IndexedDB, the
// files the address names) and scales the canvas by whole multiples.
//
// The address takes the program's options without their dashes:
//   index.html?headless&play=replay.txt&dump-state=state.json&frames=600
// Files to read (play, load-state, settings) are fetched from the site, as
// addresses relative to the page, into /run; files to write (record,
// dump-state, screenshot) go to /run under the name given, and save-to's
// into the save folder /save, which the browser keeps. The page's tests
// read them back with FS.readFile once Page.ended is set.
'use strict';

var Module;
var Page = { running: false, ended: false, status: null, lastError: '', output: [], startedAt: 0, endedAt: 0 };

(function () {
  const note = document.getElementById('note');
  const canvas = document.getElementById('canvas');

  function say(text, problem) {
    note.textContent = text;
    note.className = problem ? 'problem' : '';
    note.hidden = !text;
  }

  // What the browser must have, said plainly rather than failing somewhere
  // inside the program.
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly, which the game needs. A current Firefox, Chrome, ' +
        'Edge or Safari can.', true);
    return;
  }
  if (!window.indexedDB) {
    say('This browser gives the page no IndexedDB storage, where the game keeps its saves ' +
        '(a private window may not). Open the page in an ordinary window of a current browser.', true);
    return;
  }

  const Flags = ['headless', 'frame-stats', 'compose-every-frame', 'test-card', 'fullscreen', 'windowed'];
  const Values = ['frames', 'scale', 'scaler', 'vsync'];
  const Inputs = ['play', 'load-state', 'settings'];
  const Outputs = ['record', 'dump-state', 'screenshot'];

  const query = new URLSearchParams(location.search);
  const args = [];
  const fetches = [];   // [address, path in /run]
  const baseName = (name) => name.replace(/^.*[\\/]/, '') || 'file';
  for (const [key, value] of query) {
    if (Flags.includes(key)) {
      args.push('--' + key);
    } else if (Values.includes(key)) {
      args.push('--' + key, value);
    } else if (Inputs.includes(key)) {
      const path = '/run/in-' + key + '-' + baseName(value);
      fetches.push([value, path]);
      args.push('--' + key, path);
    } else if (Outputs.includes(key)) {
      args.push('--' + key, '/run/' + baseName(value));
    } else if (key === 'save-to') {
      args.push('--save-to', '/save/' + baseName(value));
    }
  }
  // The page scales the canvas itself, and the browser's full screen is the
  // page's: the window stays at 224 x 144, whatever the settings say.
  if (!query.has('scale')) args.push('--scale', '1');
  if (!query.has('fullscreen')) args.push('--windowed');

  const fetchBytes = (address) => fetch(address).then((r) => {
    if (!r.ok) throw new Error(address + ': ' + r.status + ' ' + r.statusText);
    return r.arrayBuffer();
  });
  // The data archive comes beside the program; a page without it still
  // starts the program, which then says what it lacks.
  let dataProblem = '';
  const data = fetchBytes('qddat.dat').catch((e) => {
    dataProblem = e.message;
    return null;
  });
  const inputs = Promise.all(fetches.map(([address, path]) =>
    fetchBytes(address).then((bytes) => [path, bytes])));

  function setUpFiles() {
    FS.mkdir('/run');
    FS.mkdir('/data');
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('page-files');
    Promise.all([data, inputs, new Promise((done, fail) =>
      FS.syncfs(true, (e) => (e ? fail(new Error('the saves cannot be read: ' + e)) : done())))])
      .then(([archive, files]) => {
        if (archive) FS.writeFile('/data/qddat.dat', new Uint8Array(archive));
        for (const [path, bytes] of files) FS.writeFile(path, new Uint8Array(bytes));
        FS.chdir('/run');
        removeRunDependency('page-files');
      })
      .catch((e) => {
        say('The game cannot start: ' + e.message, true);
        Page.ended = true;
      });
  }

  // Whole multiples of 224 x 144 in the screen's own pixels, as large as
  // the space beside the help (or the whole screen) allows.
  function fit() {
    const box = document.getElementById('screen');
    const ratio = window.devicePixelRatio || 1;
    const w = (box.clientWidth || window.innerWidth) * ratio;
    const h = (box.clientHeight || window.innerHeight) * ratio;
    const scale = Math.max(1, Math.floor(Math.min(w / canvas.width, h / canvas.height)));
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }
  window.addEventListener('resize', () => requestAnimationFrame(fit));

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => {
    document.body.classList.toggle('full', !!document.fullscreenElement);
    requestAnimationFrame(fit);
  });
  document.getElementById('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });
  // F11 and Alt+Enter are the page's full screen, before the game sees them.
  window.addEventListener('keydown', (e) => {
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!e.repeat) toggleFullscreen();
    }
  }, true);

  Module = {
    canvas: canvas,
    arguments: args,
    preRun: [setUpFiles],
    print: (line) => { Page.output.push(line); console.log(line); },
    printErr: (line) => { Page.lastError = line; console.error(line); },
    onRuntimeInitialized: () => { Page.startedAt = performance.now(); fit(); canvas.focus(); },
    onGameShown: () => { Page.running = true; say(''); },
    onExit: (status) => {
      Page.endedAt = performance.now();
      Page.status = status;
      Page.ended = true;
      // The program's own line, and what the page knows of its cause.
      if (status !== 0 && Page.lastError) {
        say(Page.lastError.replace(/^quarrowind: /, '') +
          (dataProblem ? ' \u2014 the data archive qddat.dat did not load (' + dataProblem + ')' : ''), true);
      }
      else say('The game has ended. Reload the page to play again.');
    },
    onAbort: (what) => {
      Page.ended = true;
      say('The game stopped: ' + what, true);
    },
  };

  say('Loading the game\u2026');
  const script = document.createElement('script');
  script.src = 'quarrowind.js';
  script.onerror = () => say('The game\'s program (quarrowind.js) could not be loaded.', true);
  document.body.appendChild(script);
})();
