// The rig as velomar-monitor decodes it: the platform on its six legs, the brake light,
// the arrival numbers and a strip chart per game input. Every position comes from the
// monitor; this page only draws, and only when something changed. window.velomarView
// exposes what is shown, for tests.
import * as THREE from '/three/three.module.js';
import { OrbitControls } from '/three/OrbitControls.js';
import { StripChart } from '/charts.js';

// The legs take the page's own colours for within and beyond the stroke.
const cssColour = (name) => new THREE.Color(getComputedStyle(document.documentElement).getPropertyValue(name).trim());
const LEG_OK = cssColour('--ok');
const LEG_BEYOND = cssColour('--beyond');
const LEG_UNKNOWN = cssColour('--unknown');

const view = {
  connected: false,
  rig: null,
  frames: 0,
  frame: null,
  legs: [],
  reachable: null,
  webgl: false,
  paused: false,
  // The counts when the user last reset them, and the longest gap since (null: none yet).
  baseline: null,
  longestGapMs: null,
  // How often the page drew its charts and its 3D view, and where the rig and its left and
  // right marks were on the screen at the last 3D drawing (-1..1 across and up).
  draws: 0,
  renders: 0,
  screen: null,
};
window.velomarView = view;
// The samples a chart holds: when on the monitor's clock, lowest and highest.
view.samples = (name) => charts.find((chart) => chart.input.name === name)?.samples.map(({ at, low, high }) => ({ at, low, high })) ?? null;

const byId = (id) => document.getElementById(id);
let scene = null;
let charts = [];
let noWebGL = null; // why the 3D view is off, when it is
let pausedAt = null; // when the charts stopped scrolling, on the monitor's clock
// The monitor's clock less this page's, as of the latest frame: samples are placed by when
// their datagrams arrived, not by when this page heard of them.
let clockOffset = 0;
const monitorNow = () => performance.now() + clockOffset;
let drawPending = false;
let sceneChanged = false;

// One drawing at the next animation frame, however many changes ask for it.
function requestDraw(withScene = false) {
  sceneChanged ||= withScene;
  if (!drawPending) {
    drawPending = true;
    requestAnimationFrame(draw);
  }
}

// Text, class and visibility are set only when they change: setting even the same value
// has the page's style worked out and the whole page composited again, which without a GPU
// costs a tenth of a core at the frames' rate.
function setText(element, text) {
  if (element.textContent !== text) {
    element.textContent = text;
  }
}

function setClass(element, name) {
  if (element.className !== name) {
    element.className = name;
  }
}

function vector(point) {
  return new THREE.Vector3(point[0], point[1], point[2]);
}

// The platform as a fan of triangles through its six joints, which the monitor places.
function platformGeometry() {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(new Float32Array(7 * 3), 3));
  const indices = [];
  for (let joint = 0; joint < 6; joint += 1) {
    indices.push(0, 1 + joint, 1 + ((joint + 1) % 6));
  }
  geometry.setIndex(indices);
  return geometry;
}

function placeLeg(mesh, from, to) {
  const direction = new THREE.Vector3().subVectors(to, from);
  mesh.position.copy(from).addScaledVector(direction, 0.5);
  mesh.scale.set(1, direction.length(), 1);
  mesh.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), direction.normalize());
}

function buildScene(rig) {
  const holder = byId('scene');
  let renderer;
  try {
    renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  } catch (error) {
    noWebGL = `No 3D view: this browser gives no WebGL (${error.message}). The numbers and charts still follow the rig.`;
    return null;
  }
  view.webgl = true;
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  holder.append(renderer.domElement);

  const world = new THREE.Scene();
  world.background = new THREE.Color(0x0d1013);
  const reach = Math.max(...rig.base_joints.map((p) => Math.hypot(p[0], p[1])), rig.platform_radius_mm);
  // Joints, legs and seat are drawn at the size they have on the common rig (500 mm), scaled
  // with the rig, so a small rig is not all joints and a large one not all wire.
  const size = reach / 500;
  const top = rig.neutral_height_mm + rig.stroke_mm / 2 + 340 * size;
  const camera = new THREE.PerspectiveCamera(40, 1, 1, 10);
  camera.up.set(0, 0, 1); // the rig's frame: X ahead, Y left, Z up, in mm
  world.add(new THREE.HemisphereLight(0xdde8f0, 0x202428, 2.2));
  const sun = new THREE.DirectionalLight(0xffffff, 1.5);
  sun.position.set(-800, -1200, 2500).multiplyScalar(size);
  world.add(sun);

  const floor = new THREE.Mesh(new THREE.CircleGeometry(reach * 1.15, 48), new THREE.MeshStandardMaterial({ color: 0x2b3136 }));
  world.add(floor);
  const grid = new THREE.PolarGridHelper(reach * 1.15, 12, 4, 48, 0x3a4249, 0x3a4249);
  grid.rotation.x = Math.PI / 2;
  grid.position.z = 1;
  world.add(grid);

  const jointMaterial = new THREE.MeshStandardMaterial({ color: 0x9aa4ad });
  const marks = { left: new THREE.Vector3(0, reach * 1.35, 0), right: new THREE.Vector3(0, -reach * 1.35, 0) };
  world.add(label('L', marks.left, reach * 0.22));
  world.add(label('R', marks.right, reach * 0.22));

  const jointGeometry = new THREE.SphereGeometry(18 * size, 16, 12);
  const baseJoints = rig.base_joints.map(vector);
  baseJoints.forEach((joint, index) => {
    const ball = new THREE.Mesh(jointGeometry, jointMaterial);
    ball.position.copy(joint);
    world.add(ball);
    // Each leg's number, as the leg list names it, just outside its base joint.
    const outside = joint.clone().setZ(0).multiplyScalar(1.18).setZ(60 * size);
    world.add(label(String(index + 1), outside, reach * 0.12));
  });

  const legGeometry = new THREE.CylinderGeometry(14 * size, 14 * size, 1, 16);
  const legs = baseJoints.map(() => {
    const mesh = new THREE.Mesh(legGeometry, new THREE.MeshStandardMaterial({ color: LEG_UNKNOWN.clone() }));
    world.add(mesh);
    return mesh;
  });

  const plate = new THREE.Mesh(
    platformGeometry(),
    new THREE.MeshStandardMaterial({ color: 0x5a7d9a, side: THREE.DoubleSide, transparent: true, opacity: 0.85 }),
  );
  world.add(plate);
  // The seat on the platform, and an arrow to show which way is ahead.
  const seat = new THREE.Group();
  const cushion = new THREE.Mesh(new THREE.BoxGeometry(260, 240, 60), new THREE.MeshStandardMaterial({ color: 0x39424a }));
  cushion.position.z = 40;
  const back = new THREE.Mesh(new THREE.BoxGeometry(50, 240, 300), new THREE.MeshStandardMaterial({ color: 0x39424a }));
  back.position.set(-120, 0, 200);
  seat.add(cushion, back);
  seat.add(new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 0, 12), 480, 0xf0c040, 60, 40));
  seat.add(label('ahead', new THREE.Vector3(560, 0, 60), 110, 4));
  seat.scale.setScalar(size);
  const seatHolder = new THREE.Group();
  seatHolder.add(seat);
  seatHolder.matrixAutoUpdate = false;
  world.add(seatHolder);

  const controls = new OrbitControls(camera, renderer.domElement);
  // Fitted again to the view's shape on a resize, until the user turns or zooms it.
  let fitted = true;
  controls.addEventListener('start', () => { fitted = false; });
  controls.addEventListener('change', () => requestDraw(true));
  // Points whose place on the screen says the whole rig is in view, and which side is which.
  const extent = [...rig.base_joints, ...rig.neutral_placement.joints].map(vector);
  extent.push(new THREE.Vector3(0, 0, top));

  const resize = () => {
    const width = holder.clientWidth;
    const height = holder.clientHeight;
    renderer.setSize(width, height, false);
    renderer.domElement.style.width = `${width}px`;
    renderer.domElement.style.height = `${height}px`;
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
    if (fitted) {
      fitCamera(camera, controls, [...extent, marks.left, marks.right], top);
    }
    requestDraw(true);
  };
  resize();
  return { renderer, world, camera, controls, baseJoints, legs, plate, seat: seatHolder, extent, marks, resize };
}

// Seen from behind and to the right of the seat, from just far enough for the whole rig and
// its marks to fill the view at its shape, whatever the rig's size. Perspective makes the
// near parts larger, so the distance is corrected from where the points actually fall.
function fitCamera(camera, controls, extent, top) {
  controls.target.set(0, 0, top * 0.4);
  const direction = new THREE.Vector3(-1500, -1700, 1100).normalize();
  let distance = top * 4;
  for (let pass = 0; pass < 6; pass += 1) {
    camera.position.copy(controls.target).addScaledVector(direction, distance);
    camera.near = distance / 50;
    camera.far = distance * 20;
    camera.lookAt(controls.target);
    camera.updateProjectionMatrix();
    camera.updateMatrixWorld();
    const widest = Math.max(...extent.map((point) => {
      const projected = point.clone().project(camera);
      return Math.max(Math.abs(projected.x), Math.abs(projected.y));
    }));
    distance *= widest / 0.9;
  }
  controls.minDistance = distance / 8;
  controls.maxDistance = distance * 6;
  controls.update();
}

// A word in the scene, always facing the viewer, `height` high and `wide` times as wide.
function label(text, at, height, wide = 1) {
  const canvas = document.createElement('canvas');
  canvas.width = 64 * wide;
  canvas.height = 64;
  const context = canvas.getContext('2d');
  context.fillStyle = '#f0c040';
  context.font = 'bold 52px system-ui, sans-serif';
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillText(text, canvas.width / 2, 34);
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ map: new THREE.CanvasTexture(canvas) }));
  sprite.position.copy(at);
  sprite.scale.set(height * wide, height, 1);
  return sprite;
}

// Where the rig and the side marks fell on the screen, for tests to check the view.
function measureScreen() {
  const onScreen = (point) => {
    const projected = point.clone().project(scene.camera);
    return [projected.x, projected.y];
  };
  const points = scene.extent.map(onScreen);
  view.screen = {
    left: Math.min(...points.map((p) => p[0])),
    right: Math.max(...points.map((p) => p[0])),
    bottom: Math.min(...points.map((p) => p[1])),
    top: Math.max(...points.map((p) => p[1])),
    leftMark: onScreen(scene.marks.left),
    rightMark: onScreen(scene.marks.right),
  };
}

function placePlatform(placement) {
  if (scene === null || placement === null) {
    return;
  }
  const positions = scene.plate.geometry.attributes.position;
  positions.setXYZ(0, ...placement.centre);
  placement.joints.forEach((joint, index) => positions.setXYZ(1 + index, ...joint));
  positions.needsUpdate = true;
  scene.plate.geometry.computeVertexNormals();
  scene.plate.geometry.computeBoundingSphere();
  placement.joints.forEach((joint, index) => placeLeg(scene.legs[index], scene.baseJoints[index], vector(joint)));
  const [ahead, left, up] = placement.axes.map(vector);
  scene.seat.matrix.makeBasis(ahead, left, up).setPosition(vector(placement.centre));
  requestDraw(true);
}

let lastPlacement = null;
// The platform moved, or its legs changed colour: only then is the 3D view drawn again.
function showPose(rig, motion) {
  const placement = JSON.stringify([motion.platform, motion.within_stroke]);
  if (placement !== lastPlacement) {
    lastPlacement = placement;
    placePlatform(motion.platform);
  }
  showLegs(rig, motion);
}

// Without a pose (no motion command yet, or no --limits to turn the wire into one) the legs
// are unknown, and drawn so: never as a rig at rest.
function showLegs(rig, motion) {
  const legs = motion.legs_mm;
  const table = byId('legs');
  view.legs = [];
  for (let leg = 0; leg < 6; leg += 1) {
    const state = legs === null ? 'unknown' : motion.within_stroke[leg] ? 'ok' : 'beyond';
    if (scene !== null) {
      scene.legs[leg].material.color.copy({ unknown: LEG_UNKNOWN, ok: LEG_OK, beyond: LEG_BEYOND }[state]);
    }
    const row = table.rows[leg] ?? table.insertRow();
    setClass(row, `leg-${state}`);
    const cells = row.cells.length === 3 ? [...row.cells] : [row.insertCell(), row.insertCell(), row.insertCell()];
    setText(cells[0], `leg ${leg + 1}`);
    if (legs === null) {
      setText(cells[1], '– mm');
      setText(cells[2], rig.inputs.every((input) => input.limit !== null) ? 'no pose yet' : 'unknown: needs --limits');
    } else {
      const change = legs[leg] - rig.neutral_lengths_mm[leg];
      setText(cells[1], `${legs[leg].toFixed(1)} mm`);
      setText(cells[2], `${change >= 0 ? '+' : ''}${change.toFixed(1)} mm${state === 'beyond' ? ' beyond the stroke' : ''}`);
    }
    view.legs.push({
      mm: legs === null ? null : legs[leg],
      withinStroke: legs === null ? null : state === 'ok',
      colour: scene === null ? state : `#${scene.legs[leg].material.color.getHexString()}`,
    });
  }
  view.reachable = motion.reachable;
}

// The pose shown, and any beyond reach among the datagrams since the frame before: a pose
// that came and went between two frames is still told.
function showReach(reachable, passedBeyond) {
  const reach = byId('reach');
  const beyond = reachable === false || passedBeyond > 0;
  setClass(reach, beyond ? 'reach unreachable' : 'reach');
  setText(reach, reachable === null ? ''
    : reachable === false ? 'UNREACHABLE: a leg is beyond its stroke'
      : beyond ? `reachable; UNREACHABLE a moment ago (${passedBeyond} since the last frame)` : 'reachable');
}

function showRig(rig) {
  view.rig = rig;
  byId('listening').textContent = `listening on ${rig.listening}`;
  byId('geometry').textContent = `${rig.geometry === null ? 'the default rig' : `rig: ${rig.geometry}`}, stroke ${rig.stroke_mm} mm`;
  // A monitor started again may serve another rig: the scene is built for the one it names.
  if (scene !== null) {
    scene.renderer.dispose();
    scene.renderer.domElement.remove();
  }
  scene = buildScene(rig);
  const limited = rig.inputs.every((input) => input.limit !== null);
  byId('scene-note').textContent = noWebGL
    ?? (limited ? '' : 'Start the monitor with --limits to see the platform move: the wire alone gives no millimetres.');
  const holder = byId('charts');
  holder.replaceChildren();
  charts = rig.inputs.map((input) => new StripChart(holder, input, rig.full_scale));
  lastPlacement = null;
  // A monitor started again counts from zero: a reset on the one before means nothing now.
  view.baseline = null;
  view.longestGapMs = null;
  byId('legs').replaceChildren();
  placePlatform(rig.neutral_placement);
  showLegs(rig, { legs_mm: null, within_stroke: null, reachable: null });
  showReach(null, 0);
  requestDraw(true);
}

const STALE_MS = 1000;
const COUNTS = ['datagrams', 'motion_count', 'brake_count', 'malformed_count', 'unreachable_count', 'too_fast_count', 'too_sharp_count'];

// A count since the user last reset them; null stays null (not counted by this monitor).
function since(frame, name) {
  const value = frame[name];
  return value === null || view.baseline === null ? value : value - view.baseline[name];
}

function showFrame(frame) {
  view.frames += 1;
  view.frame = frame;
  const span = frame.since_frame;
  clockOffset = frame.clock_ms - performance.now();
  // The longest gap between two datagrams since the reset: each frame has the gaps that ended in it.
  if (span.longest_gap_ms !== null) {
    view.longestGapMs = Math.max(view.longestGapMs ?? 0, span.longest_gap_ms);
  }
  const motion = frame.motion;
  // Only a frame with motion commands behind it adds a sample: silence is drawn as silence.
  if (motion !== null && view.rig !== null && span.motion > 0) {
    charts.forEach((chart, input) => {
      const field = view.rig.inputs[input].wire_field;
      chart.push(span.motion_at_ms, span.axes_min[field], span.axes_max[field]);
    });
  }
  if (!view.paused) {
    display(frame, monitorNow());
  }
}

function display(frame, now) {
  showNumbers(frame);
  const motion = frame.motion;
  if (motion !== null && view.rig !== null) {
    // The game inputs in the rig's order: move X, Y, Z, then rotate X, Y, Z.
    const game = motion.move_mm === null ? null : motion.move_mm.concat(motion.rotate_deg);
    charts.forEach((chart, input) => chart.showLatest(motion.axes[view.rig.inputs[input].wire_field], game === null ? null : game[input]));
    showPose(view.rig, motion);
    showReach(motion.reachable, frame.since_frame.unreachable ?? 0);
  }
  if (charts.some((chart) => chart.shows(now))) {
    requestDraw();
  }
}

// A number with its unit, or a dash before there is one.
const measured = (value, digits, unit) => (value === null ? '–' : `${value.toFixed(digits)} ${unit}`);

function showNumbers(frame) {
  setText(byId('rate-label'), `rate, last ${frame.rate_window_s} s`);
  // A second without a datagram: the numbers below are old, and the page says so.
  const stale = frame.since_last_ms !== null && frame.since_last_ms > STALE_MS;
  setText(byId('rate'), stale ? `stale: last datagram ${(frame.since_last_ms / 1000).toFixed(1)} s ago` : measured(frame.rate_hz, 1, 'Hz'));
  setText(byId('jitter'), measured(frame.jitter_ms, 2, 'ms'));
  setText(byId('gap'), measured(view.baseline === null ? frame.longest_gap_ms : view.longestGapMs, 1, 'ms'));
  setText(byId('counts'), `${since(frame, 'datagrams')} (${since(frame, 'motion_count')} motion, ${since(frame, 'brake_count')} stop/run)`);
  setText(byId('sender'), frame.sender || '–');
  const malformed = since(frame, 'malformed_count');
  setText(byId('malformed'), `${malformed}`);
  const lastMalformed = frame.last_malformed === null || malformed === 0 ? '' : `last: ${frame.last_malformed}`;
  setText(byId('last-malformed'), lastMalformed);
  // The note holds two lines, so that a long reason moves nothing below it; all of it is here.
  if (byId('last-malformed').title !== lastMalformed) {
    byId('last-malformed').title = lastMalformed;
  }
  const unreachable = since(frame, 'unreachable_count');
  setText(byId('unreachable'), unreachable === null ? '– (needs --limits)' : `${unreachable}`);
  const judged = frame.too_fast_count !== null;
  if (byId('speed-row').hidden === judged) {
    byId('speed-row').hidden = !judged;
  }
  if (judged) {
    setText(byId('speed'), `${since(frame, 'too_fast_count')} too fast, ${since(frame, 'too_sharp_count')} too sharp`);
  }
  const brake = byId('brake');
  setClass(brake, `brake ${frame.brake ?? 'unknown'}`);
  setText(brake, frame.brake === null ? 'brake light: no stop/run yet' : frame.brake === 'stop' ? 'brake light ON (stop)' : 'brake light off (run)');
}

// Pausing freezes what is shown, the charts where they stand; the counting and the charts'
// samples go on, and resuming shows where things are now.
function togglePause() {
  view.paused = !view.paused;
  pausedAt = view.paused ? monitorNow() : null;
  setText(byId('pause'), view.paused ? 'resume' : 'pause');
  byId('pause').setAttribute('aria-pressed', String(view.paused));
  if (!view.paused && view.frame !== null) {
    display(view.frame, monitorNow());
  }
  requestDraw();
}

// The counts and the longest gap start again from here, on this page only.
function resetCounts() {
  if (view.frame === null) {
    return;
  }
  view.baseline = Object.fromEntries(COUNTS.map((name) => [name, view.frame[name]]));
  view.longestGapMs = null;
  showNumbers(view.frame);
}

function connect() {
  const events = new EventSource('/events');
  const connection = byId('connection');
  events.addEventListener('open', () => {
    view.connected = true;
    connection.className = 'online';
    connection.textContent = 'connected';
  });
  events.addEventListener('error', () => {
    view.connected = false;
    connection.className = 'offline';
    connection.textContent = 'the monitor is not answering: reconnecting…';
  });
  events.addEventListener('rig', (event) => showRig(JSON.parse(event.data)));
  events.addEventListener('frame', (event) => showFrame(JSON.parse(event.data)));
}

function draw() {
  drawPending = false;
  const now = pausedAt ?? monitorNow();
  charts.forEach((chart) => chart.draw(now));
  view.draws += 1;
  if (scene !== null && sceneChanged) {
    sceneChanged = false;
    scene.renderer.render(scene.world, scene.camera);
    view.renders += 1;
    measureScreen();
  }
}

window.addEventListener('resize', () => {
  scene?.resize();
  requestDraw(true);
});
byId('pause').addEventListener('click', togglePause);
byId('reset').addEventListener('click', resetCounts);
connect();
