// The show in headless Chromium: the start screen, the opening beside the recorder's frames, the song
// position against the audio clock, P and R, and no console errors throughout.
//
// usage: node browser_test.js SITE RECORDER DATA
//   SITE: the built page with its data (platform_web/build.sh); RECORDER: kestle-record; DATA: the
//   forged data the recorder plays.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {sleep, waitFor, openBrowser, watchErrors, evaluate, pressKey, startShow} = require('./browser');

const [site, recorder, data] = process.argv.slice(2);
// The opening recorded at the canvas's own rate: the moments the browser captures fall between its frames.
const RECORD_SECONDS = 16;
const RECORD_FPS = 70;
// Show times (ms) at which the canvas is captured: the opening animation, then the title scene.
const CAPTURE_MS = [1500, 3500, 6500, 9000, 11000];
// A capture matches when one recorded frame near its moment differs in at most this share of pixels.
// The browser's frames fall at other moments than the recorder's, and the show's loading phases take
// real time in the browser and none under the recorder's virtual clock: before the music the moment is
// the show's time, afterwards the moment the recorder's music reached the song position heard.
const BEFORE_MUSIC_WINDOW_MS = [-1000, 400];
const MUSIC_WINDOW_MS = [-500, 700];
const MATCH_MAX_DIFFERENT = 0.02;
// A song position change reaches the recorder and the audio clock within a row or two of each other.
const POSITION_TOLERANCE_MS = 300;

const results = [];
function check(name, passed, detail) {
  results.push({name, passed});
  console.log((passed ? 'PASS ' : 'FAIL ') + name + (detail ? ': ' + detail : ''));
}

function readRecordedFrames(folder) {
  const lines = fs.readFileSync(path.join(folder, 'frames.csv'), 'utf8').trim().split('\n').slice(1);
  return lines.map(line => {
    const [frame, ms, order, row] = line.split(',').map(Number);
    return {frame, ms, position: order < 0 ? -1 : order * 64 + row};
  });
}

// Takes the canvas's pixels into the page's list of captures with the show's time and song position.
function capture(client) {
  return evaluate(client, `(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    (window.testCaptures ||= []).push(pixels);
    return {index: testCaptures.length - 1, ms: kestle.showMs(), frames: kestle.frames(), position: kestle.position()};
  })()`);
}

// The share of pixels of capture `index` that differ from the best of the recorded frames `names`.
function compareWithRecorded(client, index, names) {
  return evaluate(client, `(async () => {
    const shown = testCaptures[${index}];
    let best = {different: 1, name: ''};
    for (const name of ${JSON.stringify(names)}) {
      const image = await createImageBitmap(await (await fetch('recorded/' + name)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const recorded = context.getImageData(0, 0, image.width, image.height).data;
      let different = 0;
      for (let i = 0; i < shown.length; i += 4)
        if (shown[i] !== recorded[i] || shown[i + 1] !== recorded[i + 1] || shown[i + 2] !== recorded[i + 2])
          ++different;
      if (different / (shown.length / 4) < best.different)
        best = {different: different / (shown.length / 4), name};
    }
    return best;
  })()`);
}

function samePixels(client, first, second) {
  return evaluate(client, `testCaptures[${first}].every((value, i) => value === testCaptures[${second}][i])`);
}

// Page position (order * 65536 + row) to the show's (order * 64 + row).
const showPosition = packed => (packed < 0 ? -1 : (packed >> 16) * 64 + (packed & 0xffff));

// What the page says in the bad states, without the show running: a browser without WebAssembly or
// AudioWorklet, and a data file that does not download.
async function badStates(client, url) {
  const messageAfterLoad = async () => {
    await client.Page.navigate({url});
    return waitFor('the page\'s message', () => evaluate(client,
      `(() => { const message = document.getElementById('message'), start = document.getElementById('start');
         return message && start && !message.hidden && start.hidden && message.textContent; })()`), 30000);
  };
  const withoutFeature = async (feature, pattern) => {
    const {identifier} = await client.Page.addScriptToEvaluateOnNewDocument({source: `delete window.${feature};`});
    const message = await messageAfterLoad();
    await client.Page.removeScriptToEvaluateOnNewDocument({identifier});
    check('a browser without ' + feature + ' is told so', pattern.test(message), message);
  };
  await withoutFeature('WebAssembly', /cannot run WebAssembly/);
  await withoutFeature('AudioWorkletNode', /no AudioWorklet/);

  await client.Fetch.enable({patterns: [{urlPattern: '*/data/kestle.002'}]});
  client.Fetch.requestPaused(({requestId}) =>
    client.Fetch.fulfillRequest({requestId, responseCode: 404, body: ''}).catch(() => {}));
  const message = await messageAfterLoad();
  await client.Fetch.disable();
  check('a failed data download names its file', /"kestle\.002" could not be downloaded/.test(message), message);
}

async function main() {
  const recorded = path.join(site, 'recorded');
  fs.rmSync(recorded, {recursive: true, force: true});
  execFileSync(recorder, [recorded, '--data', data, '--seconds', String(RECORD_SECONDS), '--fps', String(RECORD_FPS)],
               {stdio: 'ignore', env: {...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy'}});
  const frames = readRecordedFrames(recorded);

  const browser = await openBrowser(site);
  const {client} = browser;
  try {
    const errors = await watchErrors(client);
    // Every request the page makes, to find any that leaves its own host.
    const requested = [];
    client.Network.requestWillBeSent(({request}) => requested.push(request.url));
    await client.Network.enable();

    // The start screen: the product picture and its line.
    try {
      await startShow(client, browser.url);
    } catch (error) {
      const message = await evaluate(client, `document.getElementById('message').textContent`).catch(() => '');
      throw new Error(error.message + (message ? ' (the page says: ' + message + ')' : ''));
    }
    check('the show starts after the click', true);
    const start = await evaluate(client, `(() => { const img = document.getElementById('product');
      return {width: img.naturalWidth, height: img.naturalHeight, prompt: document.getElementById('prompt').textContent,
              flashing: document.getElementById('flashing').textContent,
              version: document.getElementById('version').textContent}; })()`);
    check('the start screen showed the product picture', start.width === 485 && start.height === 360,
          start.width + ' x ' + start.height);
    check('the start screen says that the show flashes', /flashing lights/.test(start.flashing), start.flashing);
    const version = fs.readFileSync(path.join(__dirname, '../../VERSION'), 'utf8').trim();
    check('the start screen names the version', start.version === 'Version ' + version, start.version);

    // The opening captured at its moments, then the song position against the audio clock: between two
    // readings the position moves as far as the recorder's music moved in the same stretch of audio time.
    const shots = [];
    for (const moment of CAPTURE_MS) {
      await waitFor('show time ' + moment + ' ms', () => evaluate(client, `kestle.showMs() >= ${moment}`), 60000, 20);
      shots.push(await capture(client));
    }
    const hear = () => evaluate(client, `({position: kestle.position(), audio: Module.kestlePage.music.context.currentTime})`);
    const first = await hear();
    await sleep(2000);
    const second = await hear();
    const recordedAt = position => (frames.find(f => f.position >= position) || {ms: NaN}).ms;
    const recordedMs = recordedAt(showPosition(second.position)) - recordedAt(showPosition(first.position));
    const audioMs = 1000 * (second.audio - first.audio);
    check('the song position advances with the audio clock',
          second.position > first.position && Math.abs(recordedMs - audioMs) <= POSITION_TOLERANCE_MS,
          'audio ' + audioMs.toFixed(0) + ' ms, recorded music ' + recordedMs + ' ms');

    // The captures beside the recorder's frames near the same moments.
    for (const shot of shots) {
      const position = showPosition(shot.position);
      const [from, to] = position < 0 ? [shot.ms + BEFORE_MUSIC_WINDOW_MS[0], shot.ms + BEFORE_MUSIC_WINDOW_MS[1]]
                                      : [recordedAt(position) + MUSIC_WINDOW_MS[0], recordedAt(position) + MUSIC_WINDOW_MS[1]];
      const near = frames.filter(f => f.ms >= from && f.ms <= to);
      const names = near.map(f => 'frame' + String(f.frame).padStart(6, '0') + '.png');
      const best = await compareWithRecorded(client, shot.index, names);
      check('the canvas at ' + Math.round(shot.ms) + ' ms shows the recorded opening', best.different <= MATCH_MAX_DIFFERENT,
            (100 * best.different).toFixed(2) + ' % of pixels differ from ' + (best.name || 'no frame'));
    }

    // P freezes the canvas, the show and the music; R lets them go on.
    await pressKey(client, 'p');
    await sleep(500);
    const held = await capture(client);
    await sleep(1500);
    const stillHeld = await capture(client);
    const audioState = await evaluate(client, `Module.kestlePage.music.context.state`);
    check('P freezes the canvas', await samePixels(client, held.index, stillHeld.index) &&
          held.frames === stillHeld.frames && held.position === stillHeld.position && audioState === 'suspended',
          'frames ' + held.frames + ' then ' + stillHeld.frames + ', audio ' + audioState);
    await pressKey(client, 'r');
    await sleep(1500);
    const resumed = await capture(client);
    check('R resumes the show', resumed.frames > stillHeld.frames && Math.abs(resumed.ms - stillHeld.ms) < 3000,
          'frames ' + stillHeld.frames + ' then ' + resumed.frames);

    // A hidden page holds the show as P does, and lets it go on when shown again.
    const setVisibility = state => evaluate(client, `(() => {
      Object.defineProperty(document, 'visibilityState', {value: '${state}', configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    })()`);
    await setVisibility('hidden');
    await sleep(500);
    const hidden = await capture(client);
    await sleep(1000);
    const stillHidden = await capture(client);
    const hiddenAudio = await evaluate(client, `Module.kestlePage.music.context.state`);
    await setVisibility('visible');
    await sleep(1000);
    const shown = await capture(client);
    check('a hidden page holds the show', hidden.frames === stillHidden.frames && hiddenAudio === 'suspended' &&
          shown.frames > stillHidden.frames, 'frames ' + hidden.frames + ', ' + stillHidden.frames + ', then ' + shown.frames);

    check('no console errors', errors.length === 0, errors.join('; '));
    const elsewhere = requested.filter(url => !url.startsWith(browser.url) && !/^(data|blob):/.test(url));
    check('nothing is fetched from another host', requested.length > 0 && elsewhere.length === 0,
          requested.length + ' requests' + (elsewhere.length ? ', elsewhere: ' + elsewhere.join(' ') : ''));
    await badStates(client, browser.url);
  } finally {
    await browser.close();
  }
}

main().catch(error => check('the browser test ran', false, error.message)).finally(() => {
  const failed = results.filter(r => !r.passed).length;
  console.log((results.length - failed) + ' passed, ' + failed + ' failed');
  process.exitCode = failed === 0 && results.length > 0 ? 0 : 1;
});
