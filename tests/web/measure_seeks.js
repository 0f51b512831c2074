// How long a seek takes in the page: from the click on the timeline to the first picture at the new
// moment on the canvas, in headless Chromium, for chapters chosen by name (each clicked on its mark),
// several times each; beside it the CPU time of the page's main thread over the same stretch (Chromium's
// ThreadTime: the show's WebAssembly runs there), the figure to compare on a busy machine. And a picture
// of the page with the timeline shown and a chapter named under the pointer.
//
// usage: node measure_seeks.js SITE [SCREENSHOT] [ROUNDS]
//   SITE: the built page (make web: build/web); SCREENSHOT: where to write the page's picture (PNG);
//   ROUNDS: seeks to each chapter (default 3). Prints one line per chapter: the fast-forward (show seconds
//   played unseen from the part's start), the wall and CPU times in ms (medians), and each wall time.
'use strict';

const fs = require('fs');
const {sleep, waitFor, openBrowser, watchErrors, evaluate, startShow, clickAt} = require('./browser');

const [site, screenshot, roundsText] = process.argv.slice(2);
const ROUNDS = Number(roundsText || 3);
const CHAPTERS = ['title', 'trails', 'ice', 'face', 'morphs', 'globe', 'landscape scan', 'ship fly-by', 'cloning',
                  'road and credits'];
// And the last moment of parts 1 and 3, the longest fast-forwards of the show (asked for by the page's
// own seek call, as a click there would: the marks are chapters' starts).
const PART_ENDS = [1, 3];
const SETTLE_MS = 1500;  // after an arrival, before the next click: the show plays on a little
const HOVERED = 'ship fly-by';

// The point of the timeline over a chapter's mark.
function markPoint(client, ms) {
  return evaluate(client, `(() => { const box = document.getElementById('track').getBoundingClientRect();
    return {x: box.left + box.width * ${ms} / kestle.chapters().endMs, y: box.top + box.height / 2}; })()`);
}

async function threadSeconds(client) {
  const {metrics} = await client.Performance.getMetrics();
  return metrics.find(m => m.name === 'ThreadTime').value;
}

async function seekByCall(client, ms) {
  const cpuBefore = await threadSeconds(client);
  await evaluate(client, `kestle.seek(${ms})`);
  const seek = await waitFor(String(ms), () => evaluate(client,
    `kestle.status.seek && kestle.status.seek.targetMs === ${ms} && kestle.status.seek.arrivedAt !== null &&
     kestle.status.seek`), 120000, 5);
  const cpuMs = 1000 * (await threadSeconds(client) - cpuBefore);
  await sleep(SETTLE_MS);
  return {wall: seek.elapsedMs, cpu: cpuMs};
}

async function seekByClick(client, chapter) {
  await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: 10, y: 10});
  const point = await markPoint(client, chapter.ms);
  await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: point.x, y: point.y});
  const cpuBefore = await threadSeconds(client);
  await clickAt(client, point.x, point.y);
  const seek = await waitFor(chapter.name, () => evaluate(client,
    `kestle.status.seek && kestle.status.seek.targetMs === ${chapter.ms} && kestle.status.seek.arrivedAt !== null &&
     kestle.status.seek`), 120000, 5);
  const cpuMs = 1000 * (await threadSeconds(client) - cpuBefore);
  await sleep(SETTLE_MS);
  return {wall: seek.elapsedMs, cpu: cpuMs};
}

async function main() {
  const browser = await openBrowser(site);
  const {client} = browser;
  try {
    const errors = await watchErrors(client);
    await client.Emulation.setDeviceMetricsOverride({width: 1000, height: 720, deviceScaleFactor: 1, mobile: false});
    await client.Performance.enable({timeDomain: 'threadTicks'});
    await startShow(client, browser.url + '?mute');
    await sleep(3000);
    const list = await evaluate(client, `kestle.chapters()`);
    const partStarts = list.chapters.filter((c, i) => i === 0 || list.chapters[i - 1].part !== c.part);
    console.log('chapter              ff s     wall ms      cpu ms   each wall ms');
    const report = (name, ffMs, times) => {
      const median = key => times.map(t => t[key]).sort((a, b) => a - b)[Math.floor(times.length / 2)];
      console.log(name.padEnd(20) + (ffMs / 1000).toFixed(1).padStart(6) + median('wall').toFixed(0).padStart(12) +
                  median('cpu').toFixed(0).padStart(12) + '   ' + times.map(t => t.wall.toFixed(0)).join(' '));
    };
    for (const name of CHAPTERS) {
      const chapter = list.chapters.find(c => c.name === name);
      const partStart = partStarts.filter(c => c.ms <= chapter.ms).pop();
      const times = [];
      for (let round = 0; round < ROUNDS; ++round)
        times.push(await seekByClick(client, chapter));
      report(name, chapter.ms - partStart.ms, times);
    }
    for (const part of PART_ENDS) {
      const next = partStarts.find(c => c.part === part + 1);
      const ms = next.ms - 100;
      const times = [];
      for (let round = 0; round < ROUNDS; ++round)
        times.push(await seekByCall(client, ms));
      report('end of part ' + part, ms - partStarts.find(c => c.part === part).ms, times);
    }
    if (screenshot) {
      const chapter = list.chapters.find(c => c.name === HOVERED);
      await seekByClick(client, list.chapters.find(c => c.name === 'scan results'));
      await sleep(2500);
      const point = await markPoint(client, chapter.ms);
      await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: point.x, y: point.y - 200});
      await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: point.x, y: point.y});
      await sleep(300);
      const {data} = await client.Page.captureScreenshot({format: 'png'});
      fs.writeFileSync(screenshot, Buffer.from(data, 'base64'));
    }
    if (errors.length)
      console.log('console errors: ' + errors.join('; '));
  } finally {
    await browser.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exitCode = 1;
});
