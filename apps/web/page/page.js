// The page around the game: the saved folder in IndexedDB, the first tap's full screen and
// landscape lock, the loading and message panels, the lost-context message, and the service
// worker that lets an installed game start offline.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const testing = params.has('test');
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const message = document.getElementById('message');
  const messageText = document.getElementById('message-text');
  document.getElementById('reload').addEventListener('click', () => location.reload());

  function show(text) {
    messageText.textContent = text;
    message.hidden = false;
  }

  // Long-press menus, double-tap zoom and pinch never reach the page over the game.
  for (const type of ['contextmenu', 'gesturestart', 'dblclick'])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // The first tap asks for full screen and a landscape lock where the browser allows them.
  function firstGesture() {
    const root = document.documentElement;
    if (!testing && root.requestFullscreen && !document.fullscreenElement) {
      root.requestFullscreen({ navigationUI: 'hide' })
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
    if (Module.tbAudioContext && Module.tbAudioContext.state !== 'running') Module.tbAudioContext.resume();
  }
  canvas.addEventListener('touchend', firstGesture, { once: true });
  canvas.addEventListener('mouseup', firstGesture, { once: true });

  // Saves: the folder /save is a copy in memory of IndexedDB, read in before the game starts and
  // written back after each save (the game flushes the folder) and when the page goes away.
  let syncing = false, again = false;
  const waiters = [];
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('saving to IndexedDB failed:', err);
      if (again) { again = false; persist(); return; }
      while (waiters.length) waiters.shift()();
    });
  }

  const Module = window.Module = {
    canvas,
    print: (t) => console.log(t),
    printErr: (t) => console.error(t),
    preRun: [() => {
      // A page that only runs scenarios never opens the player's saves.
      if (params.has('scenario')) return;
      FS.mkdir('/save');
      FS.mount(IDBFS, {}, '/save');
      addRunDependency('saves');
      FS.syncfs(true, (err) => {
        if (err) console.error('reading the saves from IndexedDB failed:', err);
        removeRunDependency('saves');
      });
    }],
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) progress.style.width = (100 * Number(m[1]) / Number(m[2])) + '%';
    },
    tbPersist: persist,
    // Resolves once everything saved so far is in IndexedDB (tests wait on it before a reload).
    tbFlushed: () => new Promise((resolve) => { if (!syncing) persist(); waiters.push(resolve); }),
    tbFirstFrame: () => {
      Module.tbFirstFrameTime = performance.now();
      loading.hidden = true;
      keepForOffline();
    },
    tbFail: (why) => show(why),
    tbSetAudioSuspended: (suspended) => {
      const ctx = Module.tbAudioContext;
      if (ctx) (suspended ? ctx.suspend() : ctx.resume()).catch(() => {});
    },
    tbContextLost: () => {
      // Usually the browser gives it back at once; if not, say so plainly.
      Module.tbLostTimer = setTimeout(() => show('The graphics were lost (the phone ran short of memory).'), 3000);
    },
    tbContextRestored: () => {
      clearTimeout(Module.tbLostTimer);
      Module.tbContextRestoredAt = performance.now();
      message.hidden = true;
    },
    // "?scenario=URL" runs that scenario as `tetherblade sim` does and keeps what it printed in
    // Module.tbScenarioResult ({status, out, err}); a bare "?scenario" waits for tb_web_run_scenario.
    tbScenarioPage: () => {
      loading.hidden = true;
      const name = params.get('scenario');
      if (!name) return;
      // Only this site's own scenarios: a link must not run someone else's file here.
      const url = new URL(name, location.href);
      if (url.origin !== location.origin) {
        Module.tbScenarioResult = { status: 1, out: '', err: 'scenario ' + name + ' is not on this site' };
        return;
      }
      fetch(url).then((r) => r.text()).then((text) => {
        Module.tbScenarioResult = JSON.parse(Module.ccall('tb_web_run_scenario', 'string',
          ['string', 'string'], [text, '/tmp/scenario']));
      }).catch((e) => { Module.tbScenarioResult = { status: 1, out: '', err: String(e) }; });
    },
    onAbort: (what) => show('The game stopped: ' + what),
  };
  window.addEventListener('pagehide', persist);
  document.addEventListener('visibilitychange', () => { if (document.hidden) persist(); });
  window.addEventListener('error', (e) => show('The game stopped: ' + e.message));

  // Registered once the game is drawing, so its copy of the files does not compete with the start.
  function keepForOffline() {
    if ('serviceWorker' in navigator && !testing && location.protocol !== 'file:')
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline start:', e));
  }
})();
