// The rig as velomar-monitor decodes it: the platform on its six legs, the brake light,
// the arrival numbers and a strip chart per game input. Every position comes from the
// monitor; this page only draws. window.velomarView exposes what is shown, for tests.
import * as THREE from '/three/three.module.js';
import { StripChart } from '/charts.js';

// The legs take the page's own colours for within and beyond the stroke.
const cssColour = (name) => new THREE.Color(getComputedStyle(document.documentElement).getPropertyValue(name).trim());
const LEG_OK = cssColour('--ok');
const LEG_BEYOND = cssColour('--beyond');

const view = {
  connected: false,
  rig: null,
  frames: 0,
  frame: null,
  legs: [],
  reachable: null,
  webgl: false,
  // The motion count of the frame the charts last took a sample from.
  chartedMotionCount: null,
};
window.velomarView = view;

const byId = (id) => document.getElementById(id);
let scene = null;
let charts = [];
let noWebGL = null; // why the 3D view is off, when it is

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
  const camera = new THREE.PerspectiveCamera(40, 1, 10, 20000);
  camera.up.set(0, 0, 1); // the rig's frame: X ahead, Y left, Z up, in mm
  camera.position.set(-1500, -1700, 1300);
  camera.lookAt(0, 0, rig.neutral_height_mm * 0.6);
  world.add(new THREE.HemisphereLight(0xdde8f0, 0x202428, 2.2));
  const sun = new THREE.DirectionalLight(0xffffff, 1.5);
  sun.position.set(-800, -1200, 2500);
  world.add(sun);

  const reach = Math.max(...rig.base_joints.map((p) => Math.hypot(p[0], p[1])));
  const floor = new THREE.Mesh(new THREE.CircleGeometry(reach * 1.15, 48), new THREE.MeshStandardMaterial({ color: 0x2b3136 }));
  world.add(floor);
  const grid = new THREE.PolarGridHelper(reach * 1.15, 12, 4, 48, 0x3a4249, 0x3a4249);
  grid.rotation.x = Math.PI / 2;
  grid.position.z = 1;
  world.add(grid);

  const jointMaterial = new THREE.MeshStandardMaterial({ color: 0x9aa4ad });
  const jointGeometry = new THREE.SphereGeometry(18, 16, 12);
  const baseJoints = rig.base_joints.map(vector);
  for (const joint of baseJoints) {
    const ball = new THREE.Mesh(jointGeometry, jointMaterial);
    ball.position.copy(joint);
    world.add(ball);
  }

  const legGeometry = new THREE.CylinderGeometry(14, 14, 1, 16);
  const legs = baseJoints.map(() => {
    const mesh = new THREE.Mesh(legGeometry, new THREE.MeshStandardMaterial({ color: LEG_OK.clone() }));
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
  seat.add(new THREE.ArrowHelper(new THREE.Vector3(1, 0, 0), new THREE.Vector3(0, 0, 12), rig.platform_radius_mm * 1.2, 0xf0c040, 60, 40));
  seat.matrixAutoUpdate = false;
  world.add(seat);

  const resize = () => {
    const width = holder.clientWidth;
    const height = holder.clientHeight;
    renderer.setSize(width, height, false);
    renderer.domElement.style.width = `${width}px`;
    renderer.domElement.style.height = `${height}px`;
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
  };
  resize();
  return { renderer, world, camera, baseJoints, legs, plate, seat, resize };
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
}

function showLegs(rig, motion) {
  const legs = motion.legs_mm;
  const table = byId('legs');
  table.replaceChildren();
  view.legs = [];
  for (let leg = 0; leg < 6; leg += 1) {
    const within = legs === null ? true : motion.within_stroke[leg];
    const length = legs === null ? rig.neutral_lengths_mm[leg] : legs[leg];
    if (scene !== null) {
      scene.legs[leg].material.color.copy(within ? LEG_OK : LEG_BEYOND);
    }
    const change = length - rig.neutral_lengths_mm[leg];
    const row = table.insertRow();
    row.className = within ? 'leg-ok' : 'leg-beyond';
    row.insertCell().textContent = `leg ${leg + 1}`;
    row.insertCell().textContent = `${length.toFixed(1)} mm`;
    row.insertCell().textContent = `${change >= 0 ? '+' : ''}${change.toFixed(1)}${within ? '' : ' beyond the stroke'}`;
    view.legs.push({
      mm: length,
      withinStroke: within,
      colour: scene === null ? (within ? 'ok' : 'beyond') : `#${scene.legs[leg].material.color.getHexString()}`,
    });
  }
  view.reachable = motion.reachable;
  const reach = byId('reach');
  reach.className = motion.reachable === false ? 'reach unreachable' : 'reach';
  reach.textContent = motion.reachable === null ? '' : motion.reachable ? 'reachable' : 'UNREACHABLE: a leg is beyond its stroke';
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
  placePlatform(rig.neutral_placement);
  showLegs(rig, { legs_mm: null, within_stroke: null, reachable: null });
}

function showFrame(frame) {
  view.frames += 1;
  view.frame = frame;
  // A second without a datagram: the numbers below are old, and the page says so.
  const stale = frame.since_last_ms !== null && frame.since_last_ms > 1000;
  byId('rate').textContent = stale ? `stale: last datagram ${(frame.since_last_ms / 1000).toFixed(1)} s ago` : `${frame.rate_hz.toFixed(1)} Hz`;
  byId('jitter').textContent = `${frame.jitter_ms.toFixed(2)} ms`;
  byId('gap').textContent = `${frame.longest_gap_ms.toFixed(1)} ms`;
  byId('counts').textContent = `${frame.datagrams} (${frame.motion_count} motion, ${frame.brake_count} stop/run)`;
  byId('sender').textContent = frame.sender || '–';
  byId('malformed').textContent = `${frame.malformed_count}`;
  byId('last-malformed').textContent = frame.last_malformed === null ? '' : `last: ${frame.last_malformed}`;
  const brake = byId('brake');
  brake.className = `brake ${frame.brake ?? 'unknown'}`;
  brake.textContent = frame.brake === null ? 'brake light: no stop/run yet' : frame.brake === 'stop' ? 'brake light ON (stop)' : 'brake light off (run)';
  const motion = frame.motion;
  if (motion === null || view.rig === null) {
    return;
  }
  // A frame with no new motion command adds no sample: silence is drawn as silence.
  if (frame.motion_count === view.chartedMotionCount) {
    placePlatform(motion.platform);
    showLegs(view.rig, motion);
    return;
  }
  view.chartedMotionCount = frame.motion_count;
  const now = performance.now();
  // The game inputs in the rig's order: move X, Y, Z, then rotate X, Y, Z.
  const game = motion.move_mm === null ? null : motion.move_mm.concat(motion.rotate_deg);
  charts.forEach((chart, input) => chart.push(now, motion.axes[view.rig.inputs[input].wire_field], game === null ? null : game[input]));
  placePlatform(motion.platform);
  showLegs(view.rig, motion);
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

function animate() {
  const now = performance.now();
  charts.forEach((chart) => chart.draw(now));
  if (scene !== null) {
    scene.renderer.render(scene.world, scene.camera);
  }
  requestAnimationFrame(animate);
}

window.addEventListener('resize', () => scene?.resize());
connect();
requestAnimationFrame(animate);
