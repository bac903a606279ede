// The README's pictures: every one it shows or links is in docs/, and scripts/pictures makes exactly
// those, each a whole PNG or SVG. What they show is left alone: they are made again whenever
// the view changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';

const env = (name) => {
  const value = process.env[name];
  assert.ok(value, `${name} must be set`);
  return value;
};
const SOURCE = env('VELOMAR_SOURCE');
const BUILD = env('VELOMAR_BUILD');

// The pictures the README shows or links from docs/, by file name.
function readmePictures() {
  const readme = readFileSync(join(SOURCE, 'README.md'), 'utf8');
  return [...new Set([...readme.matchAll(/\]\(docs\/([^)]+)\)/g)].map((match) => match[1]))].sort();
}

// A PNG's width and height, from its header chunk, or null when it is no whole PNG.
function pngSize(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const whole = bytes.length > 33 && bytes.subarray(0, 8).equals(signature) && bytes.toString('latin1', 12, 16) === 'IHDR'
    && bytes.toString('latin1', bytes.length - 8, bytes.length - 4) === 'IEND';
  return whole ? { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) } : null;
}

function checkPicture(path) {
  const bytes = readFileSync(path);
  if (path.endsWith('.png')) {
    const size = pngSize(bytes);
    assert.ok(size !== null && size.width > 0 && size.height > 0, `${path} is a whole PNG`);
  } else {
    assert.ok(path.endsWith('.svg'), `${path} is a PNG or an SVG`);
    assert.match(bytes.toString('utf8'), /^<svg [^>]*>[\s\S]*<\/svg>\s*$/, `${path} is a whole SVG`);
  }
}

test('the README shows pictures that are in docs/, and scripts/pictures makes them all', async (t) => {
  const shown = readmePictures();
  assert.ok(shown.length > 0, 'the README shows pictures from docs/');
  for (const name of shown) {
    const path = join(SOURCE, 'docs', name);
    assert.ok(existsSync(path), `the README shows ${path}, which is missing`);
    checkPicture(path);
  }

  const out = mkdtempSync(join(tmpdir(), 'velomar-pictures-test-'));
  t.after(() => rmSync(out, { recursive: true, force: true }));
  const started = Date.now();
  const script = spawn(join(SOURCE, 'scripts', 'pictures'), ['--build-dir', BUILD, '--out', out], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  script.stdout.on('data', (chunk) => { output += chunk; });
  script.stderr.on('data', (chunk) => { output += chunk; });
  const [code] = await once(script, 'exit');
  assert.equal(code, 0, output);
  t.diagnostic(`scripts/pictures took ${Date.now() - started} ms`);

  assert.deepEqual(readdirSync(out).sort(), shown, 'scripts/pictures makes the pictures the README shows, and no others');
  shown.forEach((name) => checkPicture(join(out, name)));
});

test('scripts/pictures refuses a build without the tools, saying what to build', async (t) => {
  const empty = mkdtempSync(join(tmpdir(), 'velomar-pictures-test-'));
  t.after(() => rmSync(empty, { recursive: true, force: true }));
  const script = spawn(join(SOURCE, 'scripts', 'pictures'), ['--build-dir', empty, '--out', join(empty, 'out')], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  script.stderr.on('data', (chunk) => { output += chunk; });
  const [code] = await once(script, 'exit');
  assert.equal(code, 2, output);
  assert.match(output, /velomar-monitor is missing: build velomar-monitor, velomar-drive and velomar-browser-test-packages/);
  assert.ok(!existsSync(join(empty, 'out')), 'nothing was written');
});
