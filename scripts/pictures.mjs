// The README's pictures, made by the real tools on loopback: velomar-monitor --http shows
// what velomar-drive cues from a sample recording, chromium photographs the page at chosen
// moments, and a dry run's plot is written as it is and as a PNG. scripts/pictures runs it;
// it takes its programs and its folder from the environment.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { once } from 'node:events';
import { mkdtempSync, rmSync, statSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const env = (name) => {
  const value = process.env[name];
  if (!value) {
    throw new Error(`${name} is not set: run scripts/pictures`);
  }
  return value;
};
const MONITOR = env('VELOMAR_MONITOR');
const DRIVE = env('VELOMAR_DRIVE');
const CHROMIUM = env('VELOMAR_CHROMIUM');
const RECORDINGS = env('VELOMAR_RECORDINGS');
const OUT = env('VELOMAR_PICTURES_OUT');
// playwright-core is installed in the build tree, beside the browser test, not beside this file.
const { chromium } = createRequire(import.meta.url)(resolve(env('VELOMAR_PLAYWRIGHT')));

// The limits the README's examples use; a picture a reader can make again with them.
const LIMITS = '100,100,50,10,10,20';
// A picture on the README's first screen should load quickly.
const LARGEST_PNG = 200 * 1024;
// Every wait is for something the tools do; this only ends a wait that a fault made endless.
const PATIENCE_MS = 120000;
// Tall enough for the whole page: checked when it opens.
const VIEWPORT = { width: 1280, height: 1000 };

const work = mkdtempSync(join(tmpdir(), 'velomar-pictures-'));
const children = [];

function run(program, args) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const exited = once(child, 'exit').then(([code, signal]) => {
    if (code !== 0) {
      throw new Error(`${program} ${args.join(' ')} failed (${code ?? signal}):\n${output}`);
    }
    return output;
  });
  // Awaited where the outcome matters; a program ended on the way out fails nothing.
  exited.catch(() => {});
  return { child, exited, output: () => output };
}

// A monitor on free loopback ports; resolves once it says where it listens and serves.
async function startMonitor(geometry) {
  const rig = geometry === undefined ? [] : ['--geometry', geometry];
  const monitor = run(MONITOR, ['--listen', '127.0.0.1:0', '--http', '127.0.0.1:0', '--plain', '--limits', LIMITS, ...rig]);
  const where = await new Promise((resolve, reject) => {
    const look = () => {
      const udp = monitor.output().match(/listening on 127\.0\.0\.1:(\d+)/);
      const http = monitor.output().match(/browser view on (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (udp && http) {
        resolve({ udpPort: Number(udp[1]), url: http[1] });
      }
    };
    monitor.child.stderr.on('data', look);
    monitor.exited.then(() => reject(new Error(`velomar-monitor ended before serving:\n${monitor.output()}`)), reject);
  });
  return { ...monitor, ...where };
}

// The page with every request that leaves the monitor refused: it needs nothing else.
// The page's frames pass through a latch: once `window.pictureWanted` accepts a frame the page
// has shown, the frames after it are no longer handed to the page, so that a picture shows
// that very frame however long chromium takes to photograph it on a busy machine.
async function openView(browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  page.setDefaultTimeout(PATIENCE_MS);
  const origin = new URL(url).origin;
  await page.route('**/*', (route) => (new URL(route.request().url()).origin === origin ? route.continue() : route.abort()));
  await page.addInitScript(() => {
    const listen = EventSource.prototype.addEventListener;
    EventSource.prototype.addEventListener = function latched(type, listener, options) {
      const passed = type !== 'frame' ? listener : (event) => {
        if (window.pictureHeld !== true) {
          listener(event);
          window.pictureHeld = window.pictureWanted?.(JSON.parse(event.data)) === true;
        }
      };
      return listen.call(this, type, passed, options);
    };
  });
  await page.goto(url);
  await page.waitForFunction(() => window.velomarView?.connected === true && window.velomarView.rig !== null, null, { timeout: PATIENCE_MS });
  if (await pageHeight(page) > VIEWPORT.height) {
    throw new Error(`the page is ${await pageHeight(page)} pixels tall, more than the pictures' ${VIEWPORT.height}: make VIEWPORT taller`);
  }
  return page;
}

// Down to the end of what the page shows.
function pageHeight(page) {
  return page.evaluate(() => Math.ceil(document.body.getBoundingClientRect().bottom));
}

// A recording through the cue, sent to the monitor at 100 commands a second.
function cue(recording, udpPort, ...options) {
  return run(DRIVE, ['cue', join(RECORDINGS, recording), '--ip', '127.0.0.1', '--port', String(udpPort), '--limits', LIMITS, '--rate', '100', ...options]);
}

// Resolves once the page holds a frame and has drawn it.
async function held(page) {
  await page.waitForFunction(() => window.pictureHeld === true, null, { polling: 20, timeout: PATIENCE_MS });
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
}

// Plays until the page has shown a frame `wanted` accepts, and holds it there (above); gives
// the driver still playing. A page starved of its cores may miss a passing moment: the
// recording then plays again.
const PLAYS = 5;
async function playUntil(page, play, wanted, what) {
  await page.evaluate(`window.pictureWanted = ${wanted}`);
  for (let played = 1; ; played += 1) {
    const driver = play();
    const shown = held(page).then(() => true);
    // A play that ended first leaves its wait behind, ended in turn when the browser closes.
    shown.catch(() => {});
    if (await Promise.race([shown, driver.exited.then(() => false)])) {
      return driver;
    }
    if (played === PLAYS) {
      throw new Error(`the page never showed ${what} in ${PLAYS} plays`);
    }
    console.error(`scripts/pictures: the page missed ${what}; playing it again`);
  }
}

const written = [];
function wrote(name) {
  const path = join(OUT, name);
  const bytes = statSync(path).size;
  written.push(`${path} (${Math.round(bytes / 1024)} KB)`);
  if (name.endsWith('.png') && bytes > LARGEST_PNG) {
    throw new Error(`${path} is ${bytes} bytes, more than ${LARGEST_PNG}: make the picture smaller`);
  }
}

async function shoot(target, name, options = {}) {
  await target.screenshot({ path: join(OUT, name), ...options });
  wrote(name);
}

// The view down to the end of what it shows.
async function shootView(page, name) {
  await shoot(page, name, { clip: { x: 0, y: 0, width: VIEWPORT.width, height: await pageHeight(page) } });
}

// The default rig in a lane change: held out in the first swerve, the seat swayed and rolled;
// on a second page, held when the motion has ended, the whole manoeuvre in the charts.
async function laneChange(browser) {
  const monitor = await startMonitor();
  try {
    const [swerve, charts] = [await openView(browser, monitor.url), await openView(browser, monitor.url)];
    const driver = await playUntil(swerve, () => cue('lane-change.csv', monitor.udpPort),
      (frame) => (frame.motion?.rotate_deg?.[0] ?? 0) >= 3.0, 'the seat rolled 3 deg');
    await shootView(swerve, 'browser-view.png');
    await driver.exited;
    // The next frame has it all: the charts stand still at the end of the motion.
    await charts.evaluate(() => {
      window.pictureWanted = () => true;
    });
    await held(charts);
    await shoot(charts.locator('#charts'), 'browser-view-charts.png');
  } finally {
    monitor.child.kill('SIGTERM');
    await monitor.exited;
  }
}

// Braking hard, watched as a rig with 120 mm legs: within the limits, beyond its legs' reach.
async function beyondReach(browser) {
  const geometry = join(work, 'short-legs.json');
  writeFileSync(geometry, JSON.stringify({ neutral_height_mm: 600, stroke_mm: 120 }));
  const monitor = await startMonitor(geometry);
  try {
    const page = await openView(browser, monitor.url);
    const driver = await playUntil(page, () => cue('braking-stop.csv', monitor.udpPort, '--preset', 'aggressive'),
      (frame) => frame.motion?.reachable === false, 'a pose beyond reach');
    await shootView(page, 'browser-view-beyond-reach.png');
    await driver.exited;
  } finally {
    monitor.child.kill('SIGTERM');
    await monitor.exited;
  }
}

// The dry run's plot of the braking stop, as the README's command writes it, and as a PNG.
async function cuePlot(browser) {
  const svg = join(OUT, 'cue-plot.svg');
  await run(DRIVE, ['cue', join(RECORDINGS, 'braking-stop.csv'), '--limits', LIMITS, '--dry-run', join(work, 'poses.csv'), '--plot', svg]).exited;
  wrote('cue-plot.svg');
  const [width, height] = ['width', 'height'].map((name) => Number(readFileSync(svg, 'utf8').match(new RegExp(`<svg[^>]* ${name}="(\\d+)"`))[1]));
  const page = await browser.newPage({ viewport: { width, height } });
  await page.goto(pathToFileURL(svg).href);
  await shoot(page, 'cue-plot.png');
}

// The objective motion cueing test of moderate, as the README's command draws it.
async function omctPlot() {
  await run(DRIVE, ['omct', '--preset', 'moderate', '--limits', LIMITS, '--amplitude-scale', '10', '--plot', join(OUT, 'omct-moderate.svg')]).exited;
  wrote('omct-moderate.svg');
}

try {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    // Root in a container has no sandbox; SwiftShader gives WebGL without a GPU.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    // At once: each waits for what its page shows, not for the others, and each ends before
    // the browser closes.
    const failed = (await Promise.allSettled([laneChange(browser), beyondReach(browser), cuePlot(browser), omctPlot()]))
      .filter((outcome) => outcome.status === 'rejected');
    if (failed.length > 0) {
      throw new Error(failed.map((outcome) => outcome.reason.message).join('\n'));
    }
  } finally {
    await browser.close();
  }
  console.log(`scripts/pictures wrote:\n  ${written.join('\n  ')}`);
} catch (error) {
  console.error(`scripts/pictures: ${error.message}`);
  process.exitCode = 1;
} finally {
  children.forEach((child) => child.exitCode === null && child.kill('SIGKILL'));
  rmSync(work, { recursive: true, force: true });
}
