// Browser test of the web build: the served build/web in headless chromium (Debian's, no browser
// download), driven through playwright-core.
//
//   node tests/web/web_test.js            (after `./zoraz web --no-serve` and a native release build)
//
// Settings (environment): ZORAZ_CHROMIUM  the browser (default: `chromium` on PATH, else /usr/bin/chromium)
//                         ZORAZ_WEB_DIR   the web build (default build/web)
//                         ZORAZ_NATIVE    the native executable for the trace comparison (build/release/zoraz)
//                         ZORAZ_ARTIFACTS where screenshots and figures go (build/web-test)
//                         ZORAZ_WEB_ONLY  a pattern: only the checks whose names match
// Exit code 0 when every check passed; each check prints one line.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const repo = path.resolve(__dirname, '..', '..');
const webDir = path.resolve(process.env.ZORAZ_WEB_DIR || path.join(repo, 'build', 'web'));
const native = path.resolve(process.env.ZORAZ_NATIVE || path.join(repo, 'build', 'release', 'zoraz'));
const artifacts = path.resolve(process.env.ZORAZ_ARTIFACTS || path.join(repo, 'build', 'web-test'));
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const TABLET = { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function findChromium() {
  if (process.env.ZORAZ_CHROMIUM) return process.env.ZORAZ_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
  return found || '/usr/bin/chromium';
}

// A small static server for the build folder: only its own files, nothing above it.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || rel.includes('..')) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Distinct colours in an 8-bit RGB(A) PNG (rows unfiltered as the format defines), sampled on a
// grid: a blank or one-colour picture has one or two.
function pngColours(buf) {
  let off = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (off < buf.length) {
    const len = buf.readUInt32BE(off), type = buf.toString('ascii', off + 4, off + 8);
    if (type === 'IHDR') {
      width = buf.readUInt32BE(off + 8); height = buf.readUInt32BE(off + 12);
      channels = { 2: 3, 6: 4 }[buf[off + 17]] || 4;
    }
    if (type === 'IDAT') idat.push(buf.subarray(off + 8, off + 8 + len));
    off += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  let prev = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      row[i] = (row[i] + pred) & 255;
    }
    if (y % 16 === 0) for (let x = 0; x < width; x += 16) colours.add(row.readUIntBE(x * channels, 3));
    prev = row;
  }
  return colours.size;
}
const pngHasContent = (buf) => pngColours(buf) >= 16;

const results = [];
// ZORAZ_WEB_ONLY=REGEX runs only the checks whose names match (a check may need the one before it).
const only = process.env.ZORAZ_WEB_ONLY ? new RegExp(process.env.ZORAZ_WEB_ONLY) : null;
async function check(name, fn) {
  if (only && !only.test(name)) return;
  const t0 = Date.now();
  try {
    await fn();
    results.push(true);
    console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push(false);
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
function expect(cond, msg) { if (!cond) throw new Error(msg); }

// A page with its errors collected.
async function open(browser, url, device, context) {
  const ctx = context || await browser.newContext(device);
  const page = await ctx.newPage();
  page.errors = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(url);
  return { ctx, page };
}
const trace = (page) => page.evaluate(() => (window.zorazTrace || []).slice());
async function waitForTrace(page, pattern, timeout = 60000) {
  await page.waitForFunction((p) => (window.zorazTrace || []).some((l) => new RegExp(p).test(l)), pattern.source, { timeout });
}
async function waitForScenarioEnd(page, timeout = 600000) {
  await page.waitForFunction(() => window.zorazModule && window.zorazModule.zoraz.scenarioExit !== undefined, null, { timeout, polling: 250 });
  return page.evaluate(() => window.zorazModule.zoraz.scenarioExit);
}

// The PNGs a scenario's `screenshot` lines wrote in the page's file system, copied to the
// artefacts folder (names prefixed); [path in the page, contents] each.
async function scenarioScreenshots(page, prefix) {
  const shots = await page.evaluate(() => window.zorazModule.zoraz.screenshots.map((p) =>
    [p, btoa(Array.from(window.zorazModule.FS.readFile(p), (b) => String.fromCharCode(b)).join(''))]));
  return shots.map(([p, b64]) => {
    const buf = Buffer.from(b64, 'base64');
    fs.writeFileSync(path.join(artifacts, prefix + path.basename(p)), buf);
    return [p, buf];
  });
}

function nativeTrace(scenario) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zoraz-web-native-'));
  try {
    execFileSync(native, ['sim', '--scenario', path.join(repo, 'tests', 'scenarios', scenario + '.txt'),
      '--storage', path.join(dir, 'storage'), '--trace', path.join(dir, 'trace.jsonl')], { stdio: ['ignore', 'ignore', 'pipe'] });
    return fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').split('\n').filter((l) => l.length);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function median(v) { const s = v.slice().sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; }

async function main() {
  for (const f of ['index.html', 'zoraz.js', 'zoraz.wasm', 'zoraz.data'])
    if (!fs.existsSync(path.join(webDir, f))) throw new Error(`${webDir}/${f} is missing: build with ./zoraz web --no-serve`);
  fs.mkdirSync(artifacts, { recursive: true });
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  // WebGL2 in headless chromium comes from its software rasteriser.
  const browser = await chromium.launch({ executablePath: findChromium(),
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });
  const stats = {};
  try {
    let live = null;
    await check('a first launch asks for consent, then the start menu shows and a tap starts the run, without console errors', async () => {
      live = await open(browser, base, PHONE);
      const { page } = live;
      await waitForTrace(page, /"ev":"state","state":"StartMenu"/);
      stats.navigationToStartMenuMs = await page.evaluate(() => window.zorazModule.zoraz.stateTimes.StartMenu);
      // A player's page asks before any analytics event or advertisement; the question covers
      // the start menu until it is answered.
      await waitForTrace(page, /"ev":"view","name":"ConsentView","visible":true/, 20000);
      await page.waitForFunction(() => window.zorazModule.zoraz.frames > 30, null, { timeout: 60000 });
      expect(pngHasContent(await page.screenshot({ path: path.join(artifacts, 'consent.png') })), 'the consent screenshot is blank');
      await page.mouse.click(PHONE.viewport.width * 0.5, PHONE.viewport.height * 0.585);  // ACCEPT
      await waitForTrace(page, /"ev":"view","name":"ConsentView","visible":false/, 20000);
      await page.waitForTimeout(500);
      const shot = await page.screenshot({ path: path.join(artifacts, 'start-menu.png') });
      expect(pngHasContent(shot), 'the start menu screenshot is blank');
      await page.mouse.click(PHONE.viewport.width * 0.5, PHONE.viewport.height * (1 - 0.35));
      await waitForTrace(page, /"ev":"state","state":"Game"/, 20000);
      expect(page.errors.length === 0, 'console errors: ' + page.errors.join(' | '));
    });

    await check('hiding the page pauses the game; shown again it waits in the pause panel, whose RESUME goes on', async () => {
      expect(live, 'no page from the check before');
      const { page } = live;
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      const gameTime = () => page.evaluate(() => window.zorazModule.zoraz.gameTime);
      const before = (await trace(page)).length;
      await setHidden(true);
      const t0 = await gameTime();
      await page.waitForTimeout(1500);
      const t1 = await gameTime();
      expect(Math.abs(t1 - t0) < 1e-6, `game time went on while hidden (${t0} -> ${t1})`);
      await setHidden(false);
      // Back on the page the run waits for the player, rather than going on under their thumb.
      await waitForTrace(page, /"ev":"view","name":"PauseView","visible":true/, 20000);
      await page.waitForTimeout(1000);
      const t2 = await gameTime();
      expect(Math.abs(t2 - t0) < 1e-6, `game time went on behind the pause panel (${t0} -> ${t2})`);
      await page.screenshot({ path: path.join(artifacts, 'paused-after-hide.png') });
      await page.mouse.click(PHONE.viewport.width * 0.5, PHONE.viewport.height * 0.443);  // RESUME
      await page.waitForFunction((t) => window.zorazModule.zoraz.gameTime > t + 0.2, t2, { timeout: 20000 });
      const lines = (await trace(page)).slice(before);
      expect(lines.some((l) => /Session:\d+:Started/.test(l)), 'no new session was started on showing the page');
      expect(lines.some((l) => /"ev":"view","name":"PauseView","visible":false/.test(l)), 'the pause panel did not close on RESUME');
      await live.ctx.close();
    });

    // Insets given in the address (to try a layout against some phone's notch) win over the
    // page's own env(safe-area-inset-*), which is what the game gets otherwise.
    const safeAreaCases = [
      { query: '', want: [0, 0, 40, 20] },  // the page's 20 px top and 10 px bottom, at 2 canvas pixels each
      { query: '&safe-area=0,0,120,90', want: [0, 0, 120, 90] },
    ];
    await check('the safe area comes from the page unless the address gives it', async () => {
      for (const c of safeAreaCases) {
        const { ctx, page } = await open(browser, base + '?consent=granted' + c.query, TABLET);
        await page.waitForFunction(() => window.zorazModule && window.zorazModule.zoraz.frames > 5, null, { timeout: 60000 });
        await page.evaluate(() => { document.getElementById('safe-area-probe').style.padding = '20px 0 10px 0'; });
        // A resize makes the page read its insets again, as a turned phone does.
        await page.setViewportSize({ width: TABLET.viewport.width - 20, height: TABLET.viewport.height });
        await page.waitForFunction((w) => window.zorazModule.canvas.width === w, (TABLET.viewport.width - 20) * 2, { timeout: 20000 });
        const frames = await page.evaluate(() => window.zorazModule.zoraz.frames);
        await page.waitForFunction((f) => window.zorazModule.zoraz.frames > f + 2, frames, { timeout: 20000 });
        const got = await page.evaluate(() => window.zorazModule.zoraz.safeArea);
        expect(JSON.stringify(got) === JSON.stringify(c.want), `address '${c.query}': the game got ${JSON.stringify(got)}, want ${JSON.stringify(c.want)}`);
        expect(page.errors.length === 0, 'console errors: ' + page.errors.join(' | '));
        await ctx.close();
      }
    });

    await check('the consent question, the settings and the pause panel work by tapping', async () => {
      // A 9:16 screen, the shape the scenario's tap positions were taken on.
      const { ctx, page } = await open(browser, base + '?scenario=player_panels&consent=ask',
        { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      const code = await waitForScenarioEnd(page);
      expect(code === 0, `the panels scenario ended with exit code ${code}`);
      const shots = await scenarioScreenshots(page, '');
      expect(shots.length === 7, `${shots.length} screenshots of the 7 the scenario takes`);
      for (const [p, buf] of shots) expect(pngHasContent(buf), `${p} is blank`);
      expect(page.errors.length === 0, 'console errors: ' + page.errors.join(' | '));
      await ctx.close();
    });

    let winContext = null;
    await check('the first-level win gives the same trace lines as zoraz sim', async () => {
      const { ctx, page } = await open(browser, base + '?scenario=win_first_level', PHONE);
      winContext = ctx;
      const code = await waitForScenarioEnd(page);
      expect(code === 0, `the scenario ended with exit code ${code}`);
      const web = await trace(page);
      const want = nativeTrace('win_first_level');
      fs.writeFileSync(path.join(artifacts, 'win_first_level.web.jsonl'), web.join('\n') + '\n');
      let i = 0;
      while (i < web.length && i < want.length && web[i] === want[i]) ++i;
      expect(i === web.length && i === want.length,
        `line ${i + 1} differs (browser ${web.length} lines, native ${want.length}):\n  web:    ${web[i]}\n  native: ${want[i]}`);
      expect(page.errors.length === 0, 'console errors: ' + page.errors.join(' | '));
      // The last save must be in IndexedDB before the page goes away.
      await page.waitForFunction(() => window.zorazModule.zoraz.flushes > 0 && !window.zorazModule.zoraz.syncing, null, { timeout: 20000 });
    });

    await check('a reload after the win starts at level 1 (saves in IndexedDB)', async () => {
      expect(winContext, 'no page from the win');
      const { page } = await open(browser, base, null, winContext);
      await waitForTrace(page, /"ev":"state","state":"StartMenu"/);
      const state = (await trace(page)).find((l) => /"ev":"state","state":"StartMenu"/.test(l));
      expect(/"level":1,/.test(state), 'the start menu after the reload: ' + state);
      await winContext.close();
    });

    for (const [name, device] of [['phone', PHONE], ['tablet', TABLET]]) {
      await check(`showcase scenario plays at ${name} size with its screenshots`, async () => {
        const { ctx, page } = await open(browser, base + '?scenario=showcase', device);
        // Display frame intervals while the scenario runs: the real cost of a frame including
        // the browser's drawing, which the in-game step times cannot see.
        await page.evaluate(() => {
          window.zorazGaps = [];
          let last = 0;
          const tick = (t) => {
            if (last && window.zorazModule && window.zorazModule.zoraz.started) window.zorazGaps.push(t - last);
            last = t;
            if (!(window.zorazModule && window.zorazModule.zoraz.scenarioExit !== undefined)) requestAnimationFrame(tick);
          };
          requestAnimationFrame(tick);
        });
        const code = await waitForScenarioEnd(page);
        expect(code === 0, `the showcase ended with exit code ${code}`);
        const shots = await scenarioScreenshots(page, `${name}-`);
        expect(shots.length >= 4, `only ${shots.length} screenshots`);
        for (const [p, buf] of shots) expect(pngHasContent(buf), `${p} is blank`);
        const ms = await page.evaluate(() => window.zorazModule.zoraz.stepMs);
        stats[`${name}StepAndDrawCallsMedianMs`] = median(ms);
        stats[`${name}DrawnFrames`] = ms.length;
        stats[`${name}DisplayFrameIntervalMedianMs`] = median(await page.evaluate(() => window.zorazGaps));
        stats[`${name}Canvas`] = await page.evaluate(() => [window.zorazModule.canvas.width, window.zorazModule.canvas.height]);
        expect(page.errors.length === 0, 'console errors: ' + page.errors.join(' | '));
        await ctx.close();
      });
    }
  } finally {
    await browser.close();
    server.close();
    fs.writeFileSync(path.join(artifacts, 'web-stats.json'), JSON.stringify(stats, null, 1) + '\n');
    console.log('figures: ' + JSON.stringify(stats));
  }
  const failed = results.filter((r) => !r).length;
  console.log(failed ? `${failed} of ${results.length} checks failed` : `all ${results.length} checks passed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
