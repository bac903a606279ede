// Strip charts of the last ten seconds: the wire value on the left scale and, when the
// monitor knows the game's limits, the game's units on the right.

const WINDOW_MS = 10000;
// Samples further apart than this are not joined: the stream was silent in between.
const GAP_MS = 250;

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

  push(at, wire, game) {
    this.samples.push({ at, wire });
    while (this.samples.length > 0 && this.samples[0].at < at - WINDOW_MS) {
      this.samples.shift();
    }
    const unit = game === null ? '' : ` = ${game.toFixed(2)} ${this.input.unit}`;
    this.readout.textContent = `${wire > 0 ? '+' : ''}${wire}${unit}`;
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
    const y = (wire) => height / 2 - (wire / this.fullScale) * (height / 2 - 4 * scale);
    context.strokeStyle = '#333a41';
    context.lineWidth = scale;
    for (const line of [-this.fullScale, 0, this.fullScale]) {
      context.beginPath();
      context.moveTo(0, y(line));
      context.lineTo(width, y(line));
      context.stroke();
    }
    context.fillStyle = '#8a949e';
    context.font = `${10 * scale}px system-ui, sans-serif`;
    context.textBaseline = 'top';
    context.fillText(`+${this.fullScale}`, 3 * scale, 2 * scale);
    if (this.input.limit !== null) {
      const label = `+${this.input.limit} ${this.input.unit}`;
      context.fillText(label, width - context.measureText(label).width - 3 * scale, 2 * scale);
    }
    context.strokeStyle = '#4fb3d9';
    context.lineWidth = 1.5 * scale;
    context.beginPath();
    this.samples.forEach((sample, index) => {
      const x = width - ((now - sample.at) / WINDOW_MS) * width;
      // No line across a silence: nothing arrived there to draw.
      if (index === 0 || sample.at - this.samples[index - 1].at > GAP_MS) {
        context.moveTo(x, y(sample.wire));
      } else {
        context.lineTo(x, y(sample.wire));
      }
    });
    context.stroke();
  }
}
