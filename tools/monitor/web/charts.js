// Strip charts of the last ten seconds, one per game input: the wire value on the left scale
// and, when the monitor knows the game's limits, the game's units on the right, both signed,
// and the seconds before now along the bottom. Time is the monitor's: a sample stands where
// its datagrams arrived, however late the page heard of them. A sample is one frame's envelope, the lowest
// and highest of every datagram since the frame before, so a spike shorter than a frame or a
// wave faster than the frames is drawn at its true size.

const WINDOW_MS = 10000;
// Samples further apart than this are not joined: the stream was silent in between.
const GAP_MS = 250;
const TICK_MS = 2000;
// While paused the charts keep taking samples, and what scrolled out of the window is kept
// for this long, to be seen again on resuming.
const KEPT_MS = 60000;

const signed = (value) => (value > 0 ? `+${value}` : value < 0 ? `\u2212${-value}` : '0');

export class StripChart {
  constructor(parent, input, fullScale) {
    this.input = input;
    this.fullScale = fullScale;
    this.samples = [];
    const box = document.createElement('div');
    box.className = 'chart';
    box.dataset.input = input.name;
    const title = document.createElement('h3');
    const name = document.createElement('span');
    name.textContent = `${input.name} (wire ${input.wire_field})`;
    this.readout = document.createElement('span');
    this.readout.textContent = '–';
    title.append(name, this.readout);
    this.canvas = document.createElement('canvas');
    box.append(title, this.canvas);
    parent.append(box);
  }

  // The wire's lowest and highest since the last sample, the latest of which arrived at `at`.
  push(at, low, high) {
    this.samples.push({ at, low, high });
    while (this.samples.length > 0 && this.samples[0].at < at - KEPT_MS) {
      this.samples.shift();
    }
  }

  // The latest wire value, and that in the game's units (null without the limits).
  showLatest(latest, game) {
    const unit = game === null ? '' : ` = ${game.toFixed(2)} ${this.input.unit}`;
    const text = `${latest > 0 ? '+' : ''}${latest}${unit}`;
    if (this.readout.textContent !== text) {
      this.readout.textContent = text;
    }
  }

  // Whether a chart drawn at `now` would show a sample: once the last has scrolled out, the
  // chart stays as it is until the next.
  shows(now) {
    return this.samples.length > 0 && this.samples[this.samples.length - 1].at >= now - WINDOW_MS;
  }

  draw(now) {
    const canvas = this.canvas;
    const scale = window.devicePixelRatio || 1;
    const width = Math.round(canvas.clientWidth * scale);
    const height = Math.round(canvas.clientHeight * scale);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, width, height);
    context.font = `${10 * scale}px system-ui, sans-serif`;
    // The scales' labels stand in margins of their own, so that a value at a limit is drawn
    // beside its label, never over it.
    const labels = this.scaleLabels();
    const widest = (texts) => Math.max(0, ...texts.map((text) => context.measureText(text).width));
    const plot = {
      left: widest(labels.map(([, wire]) => wire)) + 6 * scale,
      right: width - (this.input.limit === null ? 3 * scale : widest(labels.map(([, , game]) => game)) + 6 * scale),
      top: 6 * scale,
      bottom: height - 13 * scale, // the time labels below
    };
    const y = (wire) => (plot.top + plot.bottom) / 2 - (wire / this.fullScale) * ((plot.bottom - plot.top) / 2);
    const x = (at) => plot.right - ((now - at) / WINDOW_MS) * (plot.right - plot.left);
    this.drawScales(context, scale, labels, plot, height, y);

    context.save();
    context.beginPath();
    context.rect(plot.left, 0, plot.right - plot.left, plot.bottom);
    context.clip();
    // Each run of samples without a silence between them is one band, from the highest back
    // along the lowest; where they are equal it is a line.
    context.strokeStyle = '#4fb3d9';
    context.fillStyle = 'rgba(79, 179, 217, 0.35)';
    context.lineWidth = 1.5 * scale;
    const visible = this.samples.filter((sample) => sample.at >= now - WINDOW_MS - GAP_MS && sample.at <= now);
    let start = 0;
    for (let index = 1; index <= visible.length; index += 1) {
      if (index === visible.length || visible[index].at - visible[index - 1].at > GAP_MS) {
        const run = visible.slice(start, index);
        context.beginPath();
        if (run.length === 1 && run[0].low === run[0].high) {
          // A lone datagram between silences is a dot, not a line of no length.
          context.arc(x(run[0].at), y(run[0].low), 2 * scale, 0, 2 * Math.PI);
          context.fill();
          context.stroke();
          start = index;
          continue;
        }
        run.forEach((sample, at) => (at === 0 ? context.moveTo : context.lineTo).call(context, x(sample.at), y(sample.high)));
        run.reverse().forEach((sample) => context.lineTo(x(sample.at), y(sample.low)));
        context.closePath();
        context.fill();
        context.stroke();
        start = index;
      }
    }
    context.restore();
  }

  // Each scale line with its wire label and, with the limits, its label in the game's units.
  scaleLabels() {
    const limit = this.input.limit;
    return [this.fullScale, 0, -this.fullScale].map((line) => [line, signed(line),
      limit === null ? null : `${signed((line / this.fullScale) * limit)} ${this.input.unit}`]);
  }

  drawScales(context, scale, labels, plot, height, y) {
    context.strokeStyle = '#333a41';
    context.lineWidth = scale;
    context.fillStyle = '#8a949e';
    context.textBaseline = 'middle';
    for (const [line, wire, game] of labels) {
      context.beginPath();
      context.moveTo(plot.left, y(line));
      context.lineTo(plot.right, y(line));
      context.stroke();
      context.fillText(wire, plot.left - context.measureText(wire).width - 3 * scale, y(line));
      if (game !== null) {
        context.fillText(game, plot.right + 3 * scale, y(line));
      }
    }
    context.textBaseline = 'bottom';
    const span = plot.right - plot.left;
    for (let before = 0; before <= WINDOW_MS; before += TICK_MS) {
      const tick = plot.right - (before / WINDOW_MS) * span;
      context.beginPath();
      context.moveTo(tick, plot.bottom);
      context.lineTo(tick, plot.bottom - 4 * scale);
      context.stroke();
      const label = before === 0 ? 'now' : `${signed(-before / 1000)} s`;
      const left = Math.min(Math.max(tick - context.measureText(label).width / 2, 0), context.canvas.width - context.measureText(label).width);
      context.fillText(label, left, height);
    }
  }
}
