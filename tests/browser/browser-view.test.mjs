// The monitor's browser view in Debian's chromium: it loads with nothing from the network,
// follows what velomar-drive sends, shows the decoded pose and legs, paints a leg beyond its
// stroke red, lets two browsers watch at once, the monitor stops promptly under them, and
// the page reconnects to a monitor started again. Its charts draw every datagram, its counts
// reset and pause, it draws nothing when nothing changes, and its camera fits any rig. Its
// figures say only what is known: nothing before a datagram, samples where their datagrams
// arrived, stale after a second, legs unknown without the limits. The driver's pictures (a
// dry run's, the objective motion cueing test's) parse and say what their rows say.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, mkdirSync, rmSync, readdirSync, readFileSync } from 'node:fs';
import dgram from 'node:dgram';
import { setTimeout as delay } from 'node:timers/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { chromium } from 'playwright-core';

const env = (name) => {
  const value = process.env[name];
  assert.ok(value, `${name} must name the program to test`);
  return value;
};
const MONITOR = env('VELOMAR_MONITOR');
const DRIVE = env('VELOMAR_DRIVE');
const CHROMIUM = env('VELOMAR_CHROMIUM');
const ARTEFACTS = env('VELOMAR_ARTEFACTS');

const LIMITS = '100,100,50,10,10,20';
const REACHABLE = { move: [20, -10, 5], rotate: [2, -1, 3] };
const BEYOND = { move: [0, 0, 50], rotate: [10, 0, 0] }; // a heave and a roll: some legs out, some in
const NEUTRAL = { move: [0, 0, 0], rotate: [0, 0, 0] };

// Every wait on a page or on the monitor's output: far beyond the longest of them on two busy
// cores (a page's first load, up to 30 s there), so that only a fault ends one.
const PATIENCE_MS = 120000;
const POLL = { polling: 50, timeout: PATIENCE_MS };

// Starts the monitor (on a free UDP port, and HTTP port 0 for any), with the limits unless
// told otherwise; resolves once it says where it listens and serves.
async function startMonitor(httpPort, geometry, { limits = true } = {}) {
  const rig = geometry === undefined ? [] : ['--geometry', geometry];
  const limited = limits ? ['--limits', LIMITS] : [];
  const monitor = spawn(MONITOR, ['--listen', '127.0.0.1:0', '--http', `127.0.0.1:${httpPort}`, '--json', ...limited, ...rig]);
  const lines = [];
  let partial = '';
  monitor.stdout.on('data', (chunk) => {
    const text = partial + chunk;
    const complete = text.split('\n');
    partial = complete.pop();
    lines.push(...complete.filter((line) => line.length > 0).map((line) => JSON.parse(line)));
  });
  let err = '';
  const ready = new Promise((resolve, reject) => {
    monitor.stderr.on('data', (chunk) => {
      err += chunk;
      const udp = err.match(/listening on 127\.0\.0\.1:(\d+)/);
      const http = err.match(/browser view on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (udp && http) {
        resolve({ udpPort: Number(udp[1]), url: http[1] });
      }
    });
    monitor.on('exit', (code) => reject(new Error(`velomar-monitor ended (${code}) before serving: ${err}`)));
  });
  return { monitor, lines, stderr: () => err, ...(await ready) };
}

function drive(port, script) {
  const child = spawn(DRIVE, ['run', '-'], { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stdin.end(script.replaceAll('PORT', String(port)));
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  // Listened for from the start: the driver may be done before the test asks.
  return { exited: once(child, 'exit'), output: () => output };
}

// Opens the page with every request that leaves the monitor refused and recorded.
async function openView(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const outside = [];
  const origin = new URL(url).origin;
  await context.route('**/*', (route) => {
    const requested = route.request().url();
    if (new URL(requested).origin === origin || requested.startsWith('data:')) {
      return route.continue();
    }
    outside.push(requested);
    return route.abort('internetdisconnected');
  });
  context.setDefaultTimeout(PATIENCE_MS);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  const failed = [];
  page.on('requestfailed', (request) => failed.push(`${request.url()}: ${request.failure()?.errorText}`));
  const asked = Date.now();
  await page.goto(url);
  try {
    await page.waitForFunction(() => window.velomarView?.connected === true && window.velomarView.rig !== null, null, POLL);
  } catch (error) {
    throw new Error(`the page never connected and drew its rig; it logged ${JSON.stringify(errors)}, and these requests failed: ${JSON.stringify(failed)}`, { cause: error });
  }
  return { page, outside, errors, openedMs: Date.now() - asked };
}

// From here on, the page keeps what it shows the first time it shows the pose (within one
// wire step: the wire carries 1024 steps of each limit, cut towards zero), taken as it shows
// it: a pose stands only for the driver's Sleep, and a busy machine may ask after it later.
// Resolves to a wait for that first showing, which gives what the page showed.
async function watchForPose(page, pose) {
  const expected = [...pose.move, ...pose.rotate];
  const slot = await page.evaluate((values) => {
    const showsPose = () => {
      const motion = window.velomarView?.frame?.motion;
      const game = Array.isArray(motion?.move_mm) ? [...motion.move_mm, ...motion.rotate_deg] : null;
      return game !== null && values.every((value, index) => Math.abs(game[index] - value) < 0.15);
    };
    const shown = () => {
      const view = window.velomarView;
      const readouts = [...document.querySelectorAll('.chart')].map((chart) => [chart.dataset.input, chart.querySelector('h3 span:last-child').textContent]);
      const css = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();
      return {
        frame: view.frame,
        legs: view.legs,
        reachable: view.reachable,
        rig: view.rig,
        readouts,
        reach: document.getElementById('reach').textContent,
        brake: document.getElementById('brake').className,
        colours: { ok: css('--ok'), beyond: css('--beyond') },
      };
    };
    window.testShownPoses ??= [];
    const at = window.testShownPoses.push(null) - 1;
    const look = (observer) => {
      if (showsPose()) {
        window.testShownPoses[at] = shown();
        observer.disconnect();
      }
    };
    // The page writes all that a frame shows in one task; the observer looks after it.
    const observer = new MutationObserver((changes, self) => look(self));
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    look(observer);
    return at;
  }, expected);
  return async () => {
    try {
      await page.waitForFunction((at) => (window.testShownPoses?.[at] ?? null) !== null, slot, POLL);
    } catch (error) {
      const frame = await page.evaluate(() => JSON.stringify(window.velomarView?.frame ?? null));
      throw new Error(`the page never showed ${JSON.stringify(expected)}; its last frame: ${frame}`, { cause: error });
    }
    return page.evaluate((at) => window.testShownPoses[at], slot);
  };
}

// What the monitor printed, once it has: its lines come by a pipe of their own, and may reach
// the test after the page has shown what they tell. Gives what `find` found.
async function printed(lines, find, what) {
  const deadline = Date.now() + PATIENCE_MS;
  for (;;) {
    const found = find(lines);
    if (found) {
      return found;
    }
    assert.ok(Date.now() < deadline, `the monitor never printed ${what}`);
    await delay(20);
  }
}

// The monitor's own --json line for the datagram the page shows.
function decodedLine(lines, shown) {
  return printed(lines, (all) => all.findLast((entry) => entry.kind === 'motion'
    && shown.rig.inputs.every((input) => entry.axes[input.wire_field] === shown.frame.motion.axes[input.wire_field])),
  `a line with the wire values the page shows: ${JSON.stringify(shown.frame.motion.axes)}`);
}

function checkAgainstDecoded(shown, line, context) {
  const game = [...line.move_mm, ...line.rotate_deg];
  const shownGame = [...shown.frame.motion.move_mm, ...shown.frame.motion.rotate_deg];
  shown.rig.inputs.forEach((input, index) => {
    assert.equal(shownGame[index], game[index], `${context}: ${input.name} in game units`);
    const [name, readout] = shown.readouts[index];
    assert.equal(name, input.name, `${context}: chart ${index}`);
    assert.ok(readout.endsWith(`= ${game[index].toFixed(2)} ${input.unit}`), `${context}: ${input.name} shows '${readout}'`);
  });
  shown.legs.forEach((leg, index) => {
    assert.ok(Math.abs(leg.mm - line.legs_mm[index]) < 5e-4, `${context}: leg ${index + 1} is ${leg.mm} on the page, ${line.legs_mm[index]} decoded`);
    assert.equal(leg.colour, leg.withinStroke ? shown.colours.ok : shown.colours.beyond, `${context}: leg ${index + 1}'s colour`);
  });
  assert.equal(shown.reachable, line.reachable, `${context}: reachable`);
}

test('the browser view follows velomar-drive, shows legs beyond the stroke red, stops promptly and reconnects', async (t) => {
  const work = mkdtempSync(join(tmpdir(), 'velomar-browser-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const geometry = join(work, 'rig.json');
  writeFileSync(geometry, JSON.stringify({ neutral_height_mm: 600, stroke_mm: 150 }));
  mkdirSync(ARTEFACTS, { recursive: true });
  const started = Date.now();
  const run = await startMonitor(0, geometry);
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    // Root in a container has no sandbox; SwiftShader gives WebGL without a GPU.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    const first = await openView(browser, run.url);
    const second = await openView(browser, run.url);
    t.diagnostic(`the page connected and drew its rig ${first.openedMs} ms after it was asked for (a second page: ${second.openedMs} ms)`);
    assert.ok(await first.page.evaluate(() => window.velomarView.webgl), 'the 3D view has WebGL');

    // Watched for before the driver starts: each pose stands only for a Sleep of its script.
    const reachable = [['first browser', await watchForPose(first.page, REACHABLE)], ['second browser', await watchForPose(second.page, REACHABLE)]];
    const beyond = await watchForPose(first.page, BEYOND);
    const driver = drive(run.udpPort, [
      'StartUDPSender Rig "" 127.0.0.1 PORT',
      'SetPositionLimit 100,100,50',
      'SetRotationLimit 10,10,20',
      'SetStopData true',
      `SetSendData ${REACHABLE.move.join(',')} ${REACHABLE.rotate.join(',')}`,
      'Sleep 3',
      'SetStopData false',
      `SetSendData ${BEYOND.move.join(',')} ${BEYOND.rotate.join(',')}`,
      'Sleep 3',
      '',
    ].join('\n'));

    for (const [name, seen] of reachable) {
      const shown = await seen();
      checkAgainstDecoded(shown, await decodedLine(run.lines, shown), `${name}, reachable pose`);
      assert.equal(shown.reachable, true, `${name}: the reachable pose is reachable`);
      assert.equal(shown.brake, 'brake stop', `${name}: the brake light is on`);
    }

    const shown = await beyond();
    const home = await watchForPose(first.page, NEUTRAL);
    const line = await decodedLine(run.lines, shown);
    checkAgainstDecoded(shown, line, 'pose beyond reach');
    assert.equal(line.reachable, false, 'the monitor decodes the far pose as beyond reach');
    const [red, green, blue] = [1, 3, 5].map((at) => Number.parseInt(shown.colours.beyond.slice(at, at + 2), 16));
    assert.ok(red > 2 * green && red > 2 * blue, `beyond the stroke is red: ${shown.colours.beyond}`);
    assert.ok(shown.legs.some((leg) => leg.colour === shown.colours.beyond), 'a leg is red');
    assert.ok(shown.legs.some((leg) => leg.colour === shown.colours.ok), 'a leg within its stroke stays green');
    assert.match(shown.reach, /UNREACHABLE/);
    assert.equal(shown.brake, 'brake run', 'the brake light is off');
    await first.page.screenshot({ path: join(ARTEFACTS, 'browser-view-beyond-reach.png') });

    // The driver eases back to neutral when its script ends; the page follows it there.
    const [code] = await driver.exited;
    assert.equal(code, 0, `velomar-drive: ${driver.output()}`);
    await home();

    for (const [name, view] of [['first browser', first], ['second browser', second]]) {
      assert.deepEqual(view.outside, [], `${name} asked for nothing beyond the monitor`);
      assert.deepEqual(view.errors, [], `${name} logged no errors`);
    }

    const stopping = Date.now();
    run.monitor.kill('SIGTERM');
    const [monitorCode] = await once(run.monitor, 'exit');
    const stopMs = Date.now() - stopping;
    assert.equal(monitorCode, 0, run.stderr());
    assert.ok(stopMs < 3000, `the monitor took ${stopMs} ms to stop with two browsers watching`);
    await first.page.waitForFunction(() => window.velomarView?.connected === false, null, POLL);
    assert.match(await first.page.locator('#connection').textContent(), /not answering/);

    // Started again, with the default rig this time: the page reconnects by itself and draws it.
    const again = await startMonitor(new URL(run.url).port);
    try {
      await first.page.waitForFunction(() => window.velomarView?.connected === true && window.velomarView.rig?.geometry === null, null, POLL);
      assert.match(await first.page.locator('#geometry').textContent(), /the default rig, stroke 200 mm/);
      // While the monitor was down the page's retries were refused, and chromium logs each.
      const unexpected = first.errors.filter((error) => !error.includes('net::ERR_CONNECTION_REFUSED'));
      assert.deepEqual(unexpected, [], 'the reconnected page logged no errors but the refused retries');
    } finally {
      again.monitor.kill('SIGKILL');
    }
    t.diagnostic(`${Date.now() - started} ms in all, the monitor stopped in ${stopMs} ms with two streams open`);
  } finally {
    await browser.close();
    run.monitor.kill('SIGKILL');
  }
});

// A motion datagram as the plug-in writes it: each wire field's letter and five characters.
function motionDatagram(axes) {
  return ['x', 'y', 'z', 'u', 'v', 'w'].map((letter) => {
    const value = axes[letter] ?? 0;
    return letter + (value < 0 ? `-${String(-value).padStart(4, '0')}` : String(value).padStart(5, '0'));
  }).join('');
}

// Sends datagrams at 1 kHz in bursts of twenty, a burst each 20 ms, and resolves when all
// have gone.
async function sendStream(port, count, axesAt) {
  const socket = dgram.createSocket('udp4');
  try {
    for (let first = 0; first < count; first += 20) {
      const sent = [];
      for (let index = first; index < Math.min(first + 20, count); index += 1) {
        sent.push(new Promise((resolve, reject) => socket.send(motionDatagram(axesAt(index)), port, '127.0.0.1', (error) => (error ? reject(error) : resolve()))));
      }
      await Promise.all(sent);
      await delay(20);
    }
  } finally {
    socket.close();
  }
}

// What the browser process and its helpers have spent on the CPU so far, in seconds.
function browserCpuSeconds() {
  const parents = new Map();
  const times = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      parents.set(pid, fields[1]);
      times.set(pid, (Number(fields[11]) + Number(fields[12])) / 100);
    } catch {
      // gone meanwhile
    }
  }
  const ours = (pid) => pid !== undefined && pid !== '0' && (pid === String(process.pid) || ours(parents.get(pid)));
  return [...times].filter(([pid]) => pid !== String(process.pid) && ours(parents.get(pid))).reduce((sum, [, seconds]) => sum + seconds, 0);
}

test('the charts draw every datagram, the counts reset and pause, an idle page draws nothing, and the camera fits any rig', async (t) => {
  const work = mkdtempSync(join(tmpdir(), 'velomar-browser-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  const monitors = [];
  try {
    const geometry = join(work, 'rig.json');
    writeFileSync(geometry, JSON.stringify({ neutral_height_mm: 600, stroke_mm: 150 }));
    const run = await startMonitor(0, geometry);
    monitors.push(run.monitor);
    const { page, errors } = await openView(browser, run.url);

    // Idle, before any datagram: nothing to draw, so nothing is drawn once the page is up.
    // The CPU is measured once the page has settled (its first seconds compile shaders).
    await page.waitForFunction(() => window.velomarView?.renders > 0, null, POLL);
    await delay(300);
    const before = await page.evaluate(() => ({ draws: window.velomarView.draws, renders: window.velomarView.renders }));
    await delay(2000);
    const cpuBefore = browserCpuSeconds();
    await delay(3000);
    const cpuIdle = browserCpuSeconds() - cpuBefore;
    const after = await page.evaluate(() => ({ draws: window.velomarView.draws, renders: window.velomarView.renders }));
    assert.deepEqual(after, before, 'an idle page drew nothing in 5 s');
    t.diagnostic(`idle page under software WebGL: ${((cpuIdle / 3) * 100).toFixed(1)} % of a core (browser and its helpers)`);

    // A 49 Hz heave of ±500 at 1 kHz, with 48 one-datagram poses beyond reach in it: the
    // chart's samples hold the wave's height (sampling the latest datagram, each would hold
    // one value), and every pose beyond reach is counted.
    // The wave alone for its first half second, then with a spike every 10 ms.
    const spikes = new Set(Array.from({ length: 48 }, (_, index) => 505 + index * 10));
    await sendStream(run.udpPort, 1000, (index) => (spikes.has(index)
      ? { z: 1024, v: 1024 }
      : { z: Math.round(500 * Math.sin((2 * Math.PI * 49 * index) / 1000)) }));
    await page.waitForFunction(() => window.velomarView?.frame?.datagrams === 1000, null, POLL);
    const wave = await page.evaluate(() => window.velomarView.samples('move.Z'));
    // The spikes ride on the same field: the samples without one show the wave alone.
    const spans = wave.filter((sample) => sample.high <= 500).map((sample) => sample.high - sample.low).sort((a, b) => a - b);
    // A burst is a whole period. A frame may split one (it goes out as soon as it is due, the
    // first datagram of a burst in it), so not every sample spans the whole height; sampling
    // the latest datagram, none would span anything.
    assert.ok(spans[spans.length - 1] > 950, `a sample spans the wave's whole height: ${JSON.stringify(spans)}`);
    // The page shows the frame of the thousandth datagram whole, and the monitor has judged them all.
    await printed(run.lines, (lines) => lines.filter((line) => line.kind === 'motion').length === 1000, 'a line for each of the 1000 datagrams');
    const judged = run.lines.filter((line) => line.kind === 'motion' && line.reachable === false).length;
    assert.equal(judged, 48, 'the monitor judged each spike beyond reach');
    assert.equal(await page.locator('#unreachable').textContent(), '48', 'the page counts every pose beyond reach, shown or not');
    await page.screenshot({ path: join(ARTEFACTS, 'browser-view-fast-wave.png') });

    // Reset counts from here; pause freezes what is shown while the counting goes on.
    await page.click('#reset');
    assert.match(await page.locator('#counts').textContent(), /^0 \(0 motion/);
    assert.equal(await page.locator('#unreachable').textContent(), '0');
    // The charts go on taking samples while paused: resumed, they show what came meanwhile.
    const pausedValue = (samples) => samples.some((sample) => sample.low === 777 && sample.high === 777);
    // A page that reads late gets the newest frame only, and a frame it passed over takes its
    // sample with it: on a busy machine one datagram at a time goes out until a sample shows it.
    await page.click('#pause');
    let sentPaused = 0;
    const drawn = async () => pausedValue(await page.evaluate(() => window.velomarView.samples('move.Z')));
    while (sentPaused < 50 && !(await drawn())) {
      await sendStream(run.udpPort, 1, () => ({ z: 777 }));
      sentPaused += 1;
      await page.waitForFunction((datagrams) => window.velomarView?.frame?.datagrams === datagrams, 1000 + sentPaused, POLL);
    }
    t.diagnostic(`paused: ${sentPaused} datagram(s) sent before the chart showed one`);
    assert.match(await page.locator('#counts').textContent(), /^0 \(/, 'paused: the counts shown stand still');
    assert.ok(await drawn(), 'paused: the chart took its sample');
    await page.click('#pause');
    assert.match(await page.locator('#counts').textContent(), new RegExp(`^${sentPaused} \\(${sentPaused} motion`), 'resumed: every one since the reset');
    assert.ok(pausedValue(await page.evaluate(() => window.velomarView.samples('move.Z'))), 'resumed: the chart holds what came while paused');

    // Left is left: seen from behind the seat, the L mark is left of the R mark on the screen.
    for (const [name, rig] of [['a 150 mm rig', { base_radius_mm: 150, platform_radius_mm: 110, neutral_height_mm: 180, stroke_mm: 60 }],
      ['a 1500 mm rig', { base_radius_mm: 1500, platform_radius_mm: 1200, neutral_height_mm: 1600, stroke_mm: 500 }]]) {
      const file = join(work, `${rig.base_radius_mm}.json`);
      writeFileSync(file, JSON.stringify(rig));
      const sized = await startMonitor(0, file);
      monitors.push(sized.monitor);
      const view = await openView(browser, sized.url);
      await view.page.waitForFunction(() => (window.velomarView?.screen ?? null) !== null, null, POLL);
      const screen = await view.page.evaluate(() => window.velomarView.screen);
      for (const edge of ['left', 'right', 'bottom', 'top']) {
        assert.ok(Math.abs(screen[edge]) <= 1, `${name}: the rig's ${edge} edge is in view: ${JSON.stringify(screen)}`);
      }
      assert.ok(screen.right - screen.left > 0.8 || screen.top - screen.bottom > 0.8, `${name} fills the view: ${JSON.stringify(screen)}`);
      assert.ok(screen.leftMark[0] < screen.rightMark[0], `${name}: L is drawn left of R: ${JSON.stringify(screen)}`);
      await view.page.screenshot({ path: join(ARTEFACTS, `browser-view-rig-${rig.base_radius_mm}.png`) });
      assert.deepEqual(view.errors, [], `${name}: the page logged no errors`);
    }
    assert.deepEqual(errors, [], 'the page logged no errors');
  } finally {
    await browser.close();
    monitors.forEach((monitor) => monitor.kill('SIGKILL'));
  }
});

// From here on, the page keeps the rate cell as frames leave it, beside the silence each
// told of: looked at between tasks, so a frame and what it showed are always taken together.
async function recordRate(page) {
  await page.evaluate(() => {
    window.testRates = [];
    let seen = window.velomarView.frames;
    setInterval(() => {
      if (window.velomarView.frames !== seen) {
        seen = window.velomarView.frames;
        window.testRates.push({ sinceLastMs: window.velomarView.frame.since_last_ms, text: document.getElementById('rate').textContent });
      }
    }, 2);
  });
}

async function sendOne(port, payload) {
  const socket = dgram.createSocket('udp4');
  try {
    await new Promise((resolve, reject) => socket.send(payload, port, '127.0.0.1', (error) => (error ? reject(error) : resolve())));
  } finally {
    socket.close();
  }
}

test('the figures say what is known: nothing before a datagram, arrival times, stale after a second, unknown legs', async (t) => {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  const monitors = [];
  try {
    const run = await startMonitor(0);
    monitors.push(run.monitor);
    const { page, errors } = await openView(browser, run.url);
    await page.waitForFunction(() => window.velomarView?.frame !== null, null, POLL);
    const unknownColour = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--unknown').trim());

    // Before any datagram: a dash, never a measure of nothing, and no leg claimed at rest.
    const before = await page.evaluate(() => ({
      figures: ['rate', 'jitter', 'gap'].map((id) => document.getElementById(id).textContent),
      label: document.getElementById('rate-label').textContent,
      legs: window.velomarView.legs,
      rows: [...document.querySelectorAll('#legs tr')].map((row) => row.textContent),
    }));
    assert.deepEqual(before.figures, ['–', '–', '–'], 'rate, jitter and longest gap before any datagram');
    assert.equal(before.label, 'rate, last 1 s', 'the rate names its window');
    assert.ok(before.legs.every((leg) => leg.mm === null && leg.colour === unknownColour), `legs unknown: ${JSON.stringify(before.legs)}`);
    assert.ok(before.rows.every((row) => row.includes('no pose yet')), `the leg list: ${JSON.stringify(before.rows)}`);

    // Datagrams that reach the page together, its script busy while they arrive: their
    // samples stand as far apart as the kernel stamped them, not where the page happened to
    // hear of them. (Should the page get to a frame between them, they are simply apart.) A
    // stream that a busy page holds up keeps only its newest frame, so on a loaded machine the
    // first datagram's frame may never reach the page: then the pair is sent again.
    await recordRate(page);
    let measured = null;
    for (let attempt = 0; attempt < 3 && measured === null; attempt += 1) {
      const seen = await page.evaluate(() => window.velomarView.frame.datagrams);
      await page.evaluate(() => {
        setTimeout(() => {
          const end = performance.now() + 1000;
          while (performance.now() < end) {
            // busy, as a page is on a loaded machine
          }
        }, 0);
      });
      await sendOne(run.udpPort, motionDatagram({ z: 300 }));
      const first = await printed(run.lines, (lines) => lines.filter((line) => line.axes?.z === 300)[attempt], 'the first datagram');
      await delay(300);
      // Two at once, so that the rate holds until the silence passes a second.
      await sendOne(run.udpPort, motionDatagram({ z: -300 }));
      await sendOne(run.udpPort, motionDatagram({ z: -300 }));
      const last = await printed(run.lines, (lines) => lines.filter((line) => line.axes?.z === -300)[2 * attempt + 1], 'the last datagram');
      await page.waitForFunction((datagrams) => window.velomarView?.frame?.datagrams === datagrams, seen + 3, POLL);
      const samples = await page.evaluate(() => window.velomarView.samples('move.Z'));
      const at = (value) => samples.findLast((sample) => sample.low === value && sample.high === value)?.at;
      // Earlier tries left no sample of 300, so one is this try's.
      if (at(300) !== undefined) {
        measured = { apartMs: at(-300) - at(300), stampedMs: (last.time - first.time) * 1000, samples };
      }
    }
    assert.ok(measured !== null, 'a frame with the first datagram reached the page in three tries');
    assert.ok(Math.abs(measured.apartMs - measured.stampedMs) < 0.5,
      `samples ${measured.apartMs} ms apart, datagrams stamped ${measured.stampedMs} ms apart: ${JSON.stringify(measured.samples)}`);

    // Then silence: every frame past a second of it reads stale, and none before.
    await page.waitForFunction(() => window.velomarView.frame.since_last_ms > 2500, null, POLL);
    const rates = await page.evaluate(() => window.testRates);
    for (const { sinceLastMs, text } of rates) {
      assert.equal(text.startsWith('stale: last datagram'), sinceLastMs > 1000, `${sinceLastMs} ms after the last datagram the rate reads '${text}'`);
    }
    assert.match(await page.locator('#gap').textContent(), /^\d+\.\d ms$/, 'the longest gap between the two');

    // A reset belongs to the monitor it was made on: one started again counts from its own zero.
    await page.click('#reset');
    assert.match(await page.locator('#counts').textContent(), /^0 \(0 motion/);
    run.monitor.kill('SIGTERM');
    await once(run.monitor, 'exit');
    await page.waitForFunction(() => window.velomarView?.connected === false, null, POLL);
    const again = await startMonitor(new URL(run.url).port, undefined, { limits: false });
    monitors.push(again.monitor);
    await page.waitForFunction(() => window.velomarView?.connected === true && window.velomarView.rig.inputs[0].limit === null, null, POLL);
    await sendOne(again.udpPort, motionDatagram({ z: 500, v: -200 }));
    await page.waitForFunction(() => window.velomarView?.frame?.datagrams === 1, null, POLL);
    assert.match(await page.locator('#counts').textContent(), /^1 \(1 motion/, 'the new monitor\'s count, not less the old reset');

    // Without the limits the rig moves, but the wire alone gives no leg a length: unknown, not at rest.
    const legs = await page.evaluate(() => ({
      legs: window.velomarView.legs,
      rows: [...document.querySelectorAll('#legs tr')].map((row) => [row.className, row.textContent]),
    }));
    assert.ok(legs.legs.every((leg) => leg.mm === null && leg.withinStroke === null && leg.colour === unknownColour), JSON.stringify(legs.legs));
    assert.ok(legs.rows.every(([name, text]) => name === 'leg-unknown' && text.includes('needs --limits')), JSON.stringify(legs.rows));

    // A malformed datagram's reason, however long, moves nothing below it.
    const chartsTop = () => page.evaluate(() => document.getElementById('charts').getBoundingClientRect().top);
    const top = await chartsTop();
    await sendOne(again.udpPort, Buffer.alloc(400, 'q'));
    await page.waitForFunction(() => document.getElementById('last-malformed').textContent.startsWith('last: 400 bytes'), null, POLL);
    assert.equal(await chartsTop(), top, 'the charts stay where they were');
    await page.screenshot({ path: join(ARTEFACTS, 'browser-view-no-limits.png') });
    const unexpected = errors.filter((error) => !error.includes('net::ERR_CONNECTION_REFUSED'));
    assert.deepEqual(unexpected, [], 'the page logged no errors but the refused retries');
  } finally {
    await browser.close();
    monitors.forEach((monitor) => monitor.kill('SIGKILL'));
  }
});

// The dry run's picture, parsed as the browser parses it: one panel per recording input and
// per channel to the rig, each series drawn where its values put it (checked against the
// dry run's own rows), the limits at the limits, the guard's holding back shaded where it
// acted, and the HTML page asking for nothing beyond itself.

// velomar-drive run to draw a picture: it exits 0 and says where the picture went.
async function drawWithDrive(args) {
  const child = spawn(DRIVE, args);
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const [code] = await once(child, 'exit');
  assert.equal(code, 0, output);
  assert.match(output, /pictured in/, output);
}

test('a dry run pictures the recording, the cue and the guard, to SVG and to a page of its own', async (t) => {
  const work = mkdtempSync(join(tmpdir(), 'velomar-plot-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  const recording = join(env('VELOMAR_RECORDINGS'), 'braking-stop.csv');
  const rows = join(work, 'poses.csv');
  const pictures = { svg: join(work, 'plot.svg'), html: join(work, 'plot.html') };
  for (const picture of Object.values(pictures)) {
    await drawWithDrive(['cue', recording, '--limits', '100,80,50,10,12,20', '--rate', '100', '--dry-run', rows, '--plot', picture]);
  }
  const csv = readFileSync(rows, 'utf8').trim().split('\n').slice(1).map((line) => line.split(',').map(Number));
  const column = (index) => csv.map((row) => row[index]);

  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(PATIENCE_MS);
    const panels = await page.evaluate((text) => {
      const svg = new DOMParser().parseFromString(text, 'image/svg+xml');
      if (svg.querySelector('parsererror')) {
        return svg.querySelector('parsererror').textContent;
      }
      // Each series' values, read back from where its points are drawn.
      return [...svg.querySelectorAll('g.panel')].map((panel) => {
        const [low, high, top, bottom] = ['low', 'high', 'top', 'bottom'].map((name) => Number(panel.dataset[name]));
        const value = (y) => low + ((bottom - y) / (bottom - top)) * (high - low);
        const series = (name) => {
          const shape = panel.querySelector(`polygon.${name}`);
          return shape === null ? null : shape.getAttribute('points').trim().split(' ').map((point) => value(Number(point.split(',')[1])));
        };
        return {
          channel: panel.dataset.channel,
          pixel: (high - low) / (bottom - top),
          sent: series('sent'),
          input: series('input'),
          limits: [...panel.querySelectorAll('line.limit')].map((line) => [Number(line.dataset.value), value(Number(line.getAttribute('y1')))]),
          held: panel.querySelectorAll('rect.held').length,
        };
      });
    }, readFileSync(pictures.svg, 'utf8'));
    assert.ok(Array.isArray(panels), `the SVG parses: ${panels}`);
    assert.deepEqual(panels.map((panel) => panel.channel), ['force forward', 'force right', 'force up', 'roll rate', 'pitch rate', 'yaw rate',
      'move.X', 'move.Y', 'move.Z', 'rotate.X', 'rotate.Y', 'rotate.Z']);
    const limits = [100, 80, 50, 10, 12, 20];
    panels.slice(6).forEach((panel, channel) => {
      const sent = column(1 + channel);
      assert.ok(Math.abs(Math.max(...panel.sent) - Math.max(...sent)) <= panel.pixel, `${panel.channel}: highest sent where the rows put it`);
      assert.ok(Math.abs(Math.min(...panel.sent) - Math.min(...sent)) <= panel.pixel, `${panel.channel}: lowest sent where the rows put it`);
      assert.deepEqual(panel.limits.map(([limit]) => limit), [limits[channel], -limits[channel]], `${panel.channel}: its limits`);
      panel.limits.forEach(([limit, drawn]) => assert.ok(Math.abs(drawn - limit) < 0.05 * panel.pixel + 1e-9, `${panel.channel}: limit ${limit} drawn at ${drawn}`));
    });
    // Braking: the force forward falls to -6 m/s^2 and back; the cue asks move.X beyond its
    // 100 mm, so the guard holds it there, and nothing moves sideways.
    const forward = panels[0];
    assert.ok(Math.abs(Math.min(...forward.input) + 6) < 0.1 + forward.pixel, `force forward reaches -6: ${Math.min(...forward.input)}`);
    assert.ok(panels[6].held > 0, 'move.X: the guard held the cue back');
    assert.equal(panels[7].held, 0, 'move.Y: nothing to hold back');
    assert.ok(Math.max(...panels[6].sent) <= 100 + panels[6].pixel, 'move.X is drawn within its limit');

    // The page: the same picture, with nothing fetched from anywhere.
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`file://${pictures.html}`);
    assert.equal(await page.locator('svg g.panel').count(), 12);
    assert.deepEqual(requests, [`file://${pictures.html}`], 'the page asks for nothing but itself');
    assert.deepEqual(errors, []);
    await page.screenshot({ path: join(ARTEFACTS, 'cue-plot.png'), fullPage: true });
  } finally {
    await browser.close();
  }
});

// The objective motion cueing test's picture, parsed as the browser parses it: every point of
// every test, gain and phase, where its row of the CSV puts it (within a pixel), hollow exactly
// where the guard held the cue back, the lines at gain 1 and phase 0, the strip at 1 rad/s
// saying the CSV's figures, and the HTML page asking for nothing beyond itself.
test('omct pictures each test\'s gain and phase where its CSV rows put them, to SVG and to a page of its own', async (t) => {
  const work = mkdtempSync(join(tmpdir(), 'velomar-omct-'));
  t.after(() => rmSync(work, { recursive: true, force: true }));
  // Aggressive sines ten times their default: the guard holds some back.
  const runs = [
    { csv: join(work, 'guarded.csv'), picture: join(work, 'omct.svg'), flags: [] },
    { csv: join(work, 'alone.csv'), picture: join(work, 'omct.html'), flags: ['--cue-only'] },
  ];
  for (const run of runs) {
    await drawWithDrive(['omct', '--preset', 'aggressive', '--amplitude-scale', '10', '--csv', run.csv, '--plot', run.picture, ...run.flags]);
  }
  const rowsOf = (path) => {
    const [header, ...lines] = readFileSync(path, 'utf8').trim().split('\n');
    assert.equal(header, 'test,frequency_rad_s,input_amplitude,input_unit,gain,phase_deg,guard_limited');
    return lines.map((line) => {
      const [test, frequency, , , gain, phase, limited] = line.split(',');
      return { test, frequency: Number(frequency), gain: Number(gain), phase: Number(phase), limited: limited === '1' };
    });
  };
  const configs = { 'cue and guard': rowsOf(runs[0].csv), 'cue alone': rowsOf(runs[1].csv) };
  assert.ok(configs['cue and guard'].some((row) => row.limited), 'the guard held some sines back');
  assert.ok(!configs['cue alone'].some((row) => row.limited), 'the cue alone has no guard to hold anything back');

  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(PATIENCE_MS);
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(`file://${runs[1].picture}`);
    assert.deepEqual(requests, [`file://${runs[1].picture}`], 'the page asks for nothing but itself');
    assert.deepEqual(errors, []);
    const pictures = [readFileSync(runs[0].picture, 'utf8'), await page.evaluate(() => document.querySelector('svg').outerHTML)];
    for (const text of pictures) {
      const drawn = await page.evaluate((svgText) => {
        const svg = new DOMParser().parseFromString(svgText, 'image/svg+xml');
        if (svg.querySelector('parsererror')) {
          return svg.querySelector('parsererror').textContent;
        }
        return {
          panels: [...svg.querySelectorAll('g.bode-panel')].map((panel) => {
            const number = (name) => Number(panel.dataset[name]);
            const [low, high, top, bottom, left, right, from, to] = ['low', 'high', 'top', 'bottom', 'left', 'right', 'from', 'to'].map(number);
            return {
              test: panel.dataset.test,
              kind: panel.dataset.kind,
              pixel: (high - low) / (bottom - top),
              xPixel: (Math.log10(to) - Math.log10(from)) / (right - left),
              lines: Object.fromEntries(['unity', 'zero'].map((name) => {
                const line = panel.querySelector(`line.${name}`);
                return [name, line === null ? null : low + ((bottom - Number(line.getAttribute('y1'))) / (bottom - top)) * (high - low)];
              })),
              points: [...panel.querySelectorAll('circle.point')].map((circle) => ({
                config: circle.dataset.config,
                frequency: Number(circle.dataset.frequency),
                below: circle.classList.contains('below'),
                hollow: circle.getAttribute('fill') === 'white',
                value: low + ((bottom - Number(circle.getAttribute('cy'))) / (bottom - top)) * (high - low),
                logFrequency: Math.log10(from) + ((Number(circle.getAttribute('cx')) - left) / (right - left)) * (Math.log10(to) - Math.log10(from)),
              })),
            };
          }),
          strip: [...svg.querySelectorAll('text.strip-cell')].map((cell) => ({ test: cell.dataset.test, config: cell.dataset.config, text: cell.textContent })),
        };
      }, text);
      assert.equal(typeof drawn, 'object', `the picture parses: ${drawn}`);
      assert.equal(drawn.panels.length, 20, 'a gain and a phase panel for each of the ten tests');
      for (const panel of drawn.panels) {
        const where = `${panel.test} ${panel.kind}`;
        assert.ok(Math.abs(panel.kind === 'gain' ? panel.lines.unity : panel.lines.zero) <= panel.pixel, `${where}: its line at gain 1 or phase 0`);
        for (const [config, rows] of Object.entries(configs)) {
          const expected = rows.filter((row) => row.test === panel.test);
          const points = panel.points.filter((point) => point.config === config);
          assert.equal(points.length, 12, `${where}, ${config}: a point per frequency`);
          points.forEach((point, index) => {
            const row = expected[index];
            assert.equal(point.frequency, row.frequency, `${where}, ${config}: frequencies in order`);
            assert.ok(Math.abs(point.logFrequency - Math.log10(row.frequency)) <= panel.xPixel, `${where}, ${config}, ${row.frequency} rad/s: drawn at its frequency`);
            assert.equal(point.hollow, row.limited, `${where}, ${config}, ${row.frequency} rad/s: hollow where the guard held back`);
            if (panel.kind === 'gain') {
              if (!point.below) {
                assert.ok(Math.abs(point.value - Math.log10(row.gain)) <= panel.pixel, `${where}, ${config}, ${row.frequency} rad/s: gain ${row.gain} drawn at ${10 ** point.value}`);
              }
            } else {
              assert.ok(Math.abs(point.value - row.phase) <= panel.pixel, `${where}, ${config}, ${row.frequency} rad/s: phase ${row.phase} drawn at ${point.value}`);
            }
          });
        }
      }
      assert.equal(drawn.strip.length, 20, 'the strip holds each test of each configuration');
      for (const cell of drawn.strip) {
        const row = configs[cell.config].find((candidate) => candidate.test === cell.test && candidate.frequency === 1);
        const [gain, phase] = cell.text.split('∠').map((part) => parseFloat(part));
        assert.ok(Math.abs(gain - row.gain) <= 0.005 * row.gain, `strip ${cell.test}, ${cell.config}: gain ${cell.text} against ${row.gain}`);
        assert.ok(Math.abs(phase - row.phase) <= 0.5, `strip ${cell.test}, ${cell.config}: phase ${cell.text} against ${row.phase}`);
      }
    }
    await page.screenshot({ path: join(ARTEFACTS, 'omct-bode.png'), fullPage: true });
  } finally {
    await browser.close();
  }
});
