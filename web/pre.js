// Runs inside zoraz.js before the game starts: the storage folder on IndexedDB, the page's
// events for the game, and the page-side services (trace lines, vibration, sound resume).
// The shell page (index.html) sets Module up before this script runs.

Module['arguments'] = Module['arguments'] || [];
var zoraz = Module['zoraz'] = Module['zoraz'] || {};

// ---- Storage: /storage lives in IndexedDB. The game starts only after it has been read back.
zoraz.syncing = false;
zoraz.syncAgain = false;
zoraz.syncStorage = function () {
  // One flush at a time; a request during a flush runs once more afterwards, so the last
  // completed save always reaches IndexedDB.
  if (zoraz.syncing) { zoraz.syncAgain = true; return; }
  zoraz.syncing = true;
  FS.syncfs(false, function (err) {
    zoraz.syncing = false;
    if (err) console.error('zoraz: saving to IndexedDB failed: ' + err);
    zoraz.flushes = (zoraz.flushes || 0) + 1;
    if (zoraz.syncAgain) { zoraz.syncAgain = false; zoraz.syncStorage(); }
  });
};
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/storage');
  FS.mount(IDBFS, {}, '/storage');
  addRunDependency('zoraz-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('zoraz: the saved game could not be read from IndexedDB: ' + err);
    removeRunDependency('zoraz-storage');
  });
});

// ---- Trace lines for tests and tools: window.zorazTrace, and console lines with a prefix when
// the page was opened with ?trace=console.
window.zorazTrace = window.zorazTrace || [];
zoraz.traceToConsole = /[?&]trace=console\b/.test(location.search);
zoraz.stateTimes = {};
zoraz.trace = function (line) {
  window.zorazTrace.push(line);
  // When each game state was first reached (start-up time to the start menu, for one).
  var m = /"ev":"state","state":"([^"]+)"/.exec(line);
  if (m && !(m[1] in zoraz.stateTimes)) zoraz.stateTimes[m[1]] = performance.now();
  if (zoraz.traceToConsole) console.log('zoraz-trace ' + line);
};

// ---- Input: the page's events wait in a queue that the game takes at the start of each frame.
zoraz.events = [];
var keyNames = {
  ' ': 'space', 'Escape': 'escape', 'Enter': 'return', 'Backspace': 'backspace', 'Tab': 'tab',
  'ArrowLeft': 'left', 'ArrowRight': 'right', 'ArrowUp': 'up', 'ArrowDown': 'down', '`': '`', 'F1': 'f1'
};
function keyName(e) {
  if (e.code === 'ShiftLeft') return 'left shift';
  if (e.code === 'ShiftRight') return 'right shift';
  if (keyNames[e.key]) return keyNames[e.key];
  if (e.key.length === 1 && /[a-z0-9]/i.test(e.key)) return e.key.toLowerCase();
  return '';
}
zoraz.attach = function (canvas) {
  function pos(e) {
    var r = canvas.getBoundingClientRect();
    var sx = r.width > 0 ? canvas.width / r.width : 1, sy = r.height > 0 ? canvas.height / r.height : 1;
    // Pixels of the drawing buffer, origin at the bottom-left as the game counts them.
    return [(e.clientX - r.left) * sx, canvas.height - (e.clientY - r.top) * sy];
  }
  var buttons = {0: 0, 2: 1, 1: 2};
  canvas.addEventListener('pointerdown', function (e) {
    zoraz.firstGesture();
    if (!e.isPrimary) return;
    canvas.setPointerCapture && canvas.setPointerCapture(e.pointerId);
    var p = pos(e);
    zoraz.events.push({k: 1, x: p[0], y: p[1], b: e.pointerType === 'mouse' ? (e.button in buttons ? buttons[e.button] : -1) : 0});
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    if (!e.isPrimary) return;
    var p = pos(e);
    zoraz.events.push({k: 2, x: p[0], y: p[1], b: -1});
  });
  function up(e) {
    if (!e.isPrimary) return;
    var p = pos(e);
    zoraz.events.push({k: 3, x: p[0], y: p[1], b: e.pointerType === 'mouse' ? (e.button in buttons ? buttons[e.button] : -1) : 0});
  }
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  window.addEventListener('keydown', function (e) {
    zoraz.firstGesture();
    var n = keyName(e);
    if (!n) return;
    if (!e.repeat) zoraz.events.push({k: 4, key: n});
    e.preventDefault();  // arrows and space must not scroll the page
  });
  window.addEventListener('keyup', function (e) {
    var n = keyName(e);
    if (n) zoraz.events.push({k: 5, key: n});
  });
  // No scrolling, zooming or text selection while playing.
  ['touchstart', 'touchmove', 'gesturestart'].forEach(function (t) {
    canvas.addEventListener(t, function (e) { e.preventDefault(); }, {passive: false});
  });
};

// ---- Focus: a hidden page pauses the game at once (no frames run while it is hidden).
zoraz.notify = function (kind) {  // 0 focus gain, 1 focus loss, 2 quit
  if (Module['_zoraz_web_event'] && zoraz.started) Module['_zoraz_web_event'](kind);
};
document.addEventListener('visibilitychange', function () {
  zoraz.notify(document.visibilityState === 'hidden' ? 1 : 0);
  if (document.visibilityState === 'hidden' && zoraz.started) zoraz.syncStorage();
});
window.addEventListener('pagehide', function () {
  zoraz.notify(1);
  if (zoraz.started) zoraz.syncStorage();
});
window.addEventListener('pageshow', function (e) { if (e.persisted) zoraz.notify(0); });
window.addEventListener('beforeunload', function () { zoraz.notify(2); });

// ---- Sound starts suspended in browsers until the first tap or key.
zoraz.gestured = false;
zoraz.firstGesture = function () {
  if (zoraz.gestured) return;
  zoraz.gestured = true;
  try {
    if (typeof AL !== 'undefined' && AL.contexts) {
      for (var id in AL.contexts) {
        var c = AL.contexts[id];
        if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
      }
    }
  } catch (e) { console.warn('zoraz: sound could not be started: ' + e); }
};

// ---- Vibration where the browser has it (Android); nothing elsewhere.
zoraz.vibrate = function (pattern) {
  if (navigator.vibrate && zoraz.gestured) {
    try { navigator.vibrate(pattern); } catch (e) { /* not allowed here: no vibration */ }
  }
};
