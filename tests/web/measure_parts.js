// Frame rate and frame cost of each part of the show in headless Chromium, with a picture of each.
//
// usage: node measure_parts.js SITE OUTDIR [SECONDS]
//   Plays each part (?part=N) for SECONDS of show time (default 40; or one figure a part, "268,100,267,139"
//   for the whole of each), and prints per part the frames a
//   second of the scenes' frame loops (mean and the slowest second; the morph part draws once per row
//   of its music instead, the terminal screens between their pauses), and the show thread's work: per
//   frame, and as a share of each second (mean and the busiest second). The headroom is how many times
//   the busiest second's work would fit into the second. Writes OUTDIR/start.png (the start screen) and
//   OUTDIR/partN-*.png (the canvas at a few moments).
'use strict';

const fs = require('fs');
const path = require('path');
const {sleep, waitFor, openBrowser, watchErrors, evaluate, startShow, saveCanvas} = require('./browser');

const [site, out, secondsText] = process.argv.slice(2);
const SECONDS = (secondsText || '40').split(',').map(Number);
const SETTLE_MS = 2000;  // the part's loading phase, left out of the figures
const PICTURES = 3;

async function measurePart(client, url, part, length) {
  await startShow(client, url + '?part=' + part);
  // The timeline reads the show's time: the part begins where the whole show has it.
  const begins = await evaluate(client, `kestle.chapters().partStarts.get(${part}) || 0`);
  await waitFor('the part to settle', () => evaluate(client, `kestle.showMs() >= ${begins + SETTLE_MS}`), 60000, 50);
  const read = () => evaluate(client, `({ms: kestle.showMs(), frames: kestle.frames(), busy: kestle.busyMs()})`);
  const seconds = [];
  let previous = await read();
  const pictureEvery = Math.max(1, Math.floor(length / PICTURES));
  for (let second = 1; second <= length; ++second) {
    await sleep(1000);
    const now = await read();
    const frames = now.frames - previous.frames;
    const elapsed = now.ms - previous.ms;
    seconds.push({fps: frames / (elapsed / 1000), busyShare: (now.busy - previous.busy) / elapsed,
                  busyPerFrame: frames ? (now.busy - previous.busy) / frames : 0});
    previous = now;
    if (second % pictureEvery === 0 && second / pictureEvery <= PICTURES)
      await saveCanvas(client, path.join(out, 'part' + part + '-' + second / pictureEvery + '.png'));
  }
  const mean = key => seconds.reduce((sum, s) => sum + s[key], 0) / seconds.length;
  // Seconds without a frame of a frame loop (an animation file, the terminal's pauses) count for the
  // work but not for the frame rate.
  const looping = seconds.filter(s => s.fps > 0);
  return {
    part,
    meanFps: looping.length ? looping.reduce((sum, s) => sum + s.fps, 0) / looping.length : 0,
    slowestFps: looping.length ? Math.min(...looping.map(s => s.fps)) : 0,
    // The rate that 95 % of the seconds with frames reach.
    fps95: looping.length ? looping.map(s => s.fps).sort((a, b) => a - b)[Math.floor(looping.length / 20)] : 0,
    meanBusyMs: mean('busyPerFrame'),
    meanShare: mean('busyShare'),
    busiestShare: Math.max(...seconds.map(s => s.busyShare)),
  };
}

async function main() {
  fs.mkdirSync(out, {recursive: true});
  const browser = await openBrowser(site);
  const {client} = browser;
  try {
    const errors = await watchErrors(client);
    await client.Page.navigate({url: browser.url});
    await waitFor('the start screen', () => evaluate(client,
      `document.readyState === 'complete' && document.getElementById('product').complete`), 60000);
    await client.Emulation.setDeviceMetricsOverride({width: 800, height: 500, deviceScaleFactor: 1, mobile: false});
    const shot = await client.Page.captureScreenshot({format: 'png'});
    fs.writeFileSync(path.join(out, 'start.png'), Buffer.from(shot.data, 'base64'));
    await client.Emulation.clearDeviceMetricsOverride();

    console.log('part | frames/s mean | 95 % of seconds | slowest second | work per frame (ms) | work share mean | ' +
                'busiest second | headroom');
    for (const part of [1, 2, 3, 4]) {
      const r = await measurePart(client, browser.url, part, SECONDS[Math.min(part, SECONDS.length) - 1]);
      console.log(`${r.part} | ${r.meanFps.toFixed(1)} | ${r.fps95.toFixed(1)} | ${r.slowestFps.toFixed(1)} | ` +
                  `${r.meanBusyMs.toFixed(2)} | ` +
                  `${(100 * r.meanShare).toFixed(1)} % | ${(100 * r.busiestShare).toFixed(1)} % | ` +
                  `${(1 / r.busiestShare).toFixed(1)}x`);
    }
    if (errors.length)
      console.log('page errors: ' + errors.join('; '));
  } finally {
    await browser.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exitCode = 1;
});
