// The show in headless Chromium: the start screen, the opening beside the recorder's frames, the song
// position against the audio clock, P and R, seeking (a click on the timeline, Page Down, and an address
// with ?t=) beside the pictures a whole show has at the moments gone to, and no console errors throughout;
// then the player (tests/web/player_checks.js): its controls by mouse, keyboard and touch on a desktop
// and a phone, the system's media controls, the gentle mode switch, and the page played offline.
//
// usage: node browser_test.js SITE RECORDER DATA REFERENCE
//   With KESTLE_SCREENSHOTS=DIR set, pictures of the controls at desktop and phone sizes go into DIR.
//   SITE: the built page with its data (platform_web/build.sh); RECORDER: kestle-record; DATA: the
//   forged data the recorder plays; REFERENCE: the whole windowed show's recording with the pictures and
//   song positions at chosen moments and at each chapter's start (kestle-record --chapters --moments).
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {sleep, waitFor, openBrowser, watchErrors, evaluate, pressKey, startShow, moveMouse, clickAt} = require('./browser');
const player = require('./player_checks');

const [site, recorder, data, referenceFolder] = process.argv.slice(2);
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
// Seeks: a chapter's mark clicked on the timeline (the landscape scan, 40 s into part 3), the next
// chapter by Page Down from the moment of the address, and the address's moment inside the morphs.
const CLICKED_CHAPTER = 'landscape scan';
const ADDRESS_MOMENT = '5:30';
const ADDRESS_MOMENT_MS = 330000;
// How long the seeks may take here at most (a sanitizer build's machine, busy with other tests).
const SEEK_LIMIT_MS = 60000;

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

// A whole show's picture and song position at each moment of the seek reference.
function readReferenceMoments(folder) {
  const lines = fs.readFileSync(path.join(folder, 'moments.csv'), 'utf8').trim().split('\n').slice(1);
  return new Map(lines.map(line => {
    const [ms, order, row] = line.split(',').map(Number);
    return [ms, {ms, position: order < 0 ? -1 : order * 64 + row}];
  }));
}

// The song positions of each module frame by frame (data/song-rows.csv): the frame at which a module
// reaches a position.
function readSongRows(file) {
  const modules = new Map();
  for (const line of fs.readFileSync(file, 'utf8').trim().split('\n').slice(1)) {
    const [name, frames, order, row] = line.split(',');
    if (!modules.has(name))
      modules.set(name, []);
    modules.get(name).push({frames: Number(frames), position: Number(order) < 0 ? -1 : Number(order) * 64 + Number(row)});
  }
  return modules;
}

// Waits for the seek under way to put its picture on the canvas; its figures and the picture taken.
async function arrival(client, what) {
  const seek = await waitFor(what, () => evaluate(client,
    `kestle.status.seek && kestle.status.seek.arrivedAt !== null && kestle.status.seek`), SEEK_LIMIT_MS, 20);
  await evaluate(client, `(window.testCaptures ||= []).push(window.kestleArrival)`);
  const index = await evaluate(client, `testCaptures.length - 1`);
  return {...seek, index, address: await evaluate(client, `location.search`)};
}

// The picture at a seek's arrival against the whole show's at the moment: pixel for pixel, and the song
// position within one row.
async function checkArrival(client, what, seek, reference) {
  const best = await compareWithRecorded(client, seek.index, ['moment-' + reference.ms + '.png']);
  check(what + ': the canvas is the whole show\'s picture at the moment', best.different === 0,
        (100 * best.different).toFixed(3) + ' % of pixels differ, after ' + Math.round(seek.elapsedMs) + ' ms');
  const position = showPosition(seek.position);
  check(what + ': the song position is the whole show\'s within one row', Math.abs(position - reference.position) <= 1,
        'heard ' + position + ', recorded ' + reference.position);
}

// Seeking in the page: the timeline's chapter marks named on hover, a click on one, Page Down, the
// address, and the timeline hiding while the show plays.
async function seeking(client, url, references, songRows) {
  const chapters = await evaluate(client, `kestle.chapters().chapters`);
  const clicked = chapters.find(c => c.name === CLICKED_CHAPTER);
  // The pointer over the picture shows the timeline; over a chapter's mark the tip names it.
  await moveMouse(client, '#screen', 0.5, 0.5);
  const markAt = await evaluate(client, `(() => { const box = document.getElementById('track').getBoundingClientRect();
    return {x: box.left + box.width * ${clicked.ms} / kestle.chapters().endMs, y: box.top + box.height / 2}; })()`);
  await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: markAt.x, y: markAt.y});
  const shown = await evaluate(client, `({timeline: document.getElementById('controls').classList.contains('shown'),
    tip: document.getElementById('tip').hidden ? '' : document.getElementById('tip').textContent})`);
  check('the timeline shows with the pointer and names the chapter under it',
        shown.timeline && shown.tip.endsWith(CLICKED_CHAPTER), JSON.stringify(shown));

  await clickAt(client, markAt.x, markAt.y);
  const byClick = await arrival(client, 'the seek by the timeline');
  await checkArrival(client, 'a click on the timeline\'s ' + CLICKED_CHAPTER + ' mark', byClick, references.get(clicked.ms));
  check('the address carries the moment of the click', new URLSearchParams(byClick.address).get('t') ===
        momentText(clicked.ms), byClick.address);


  // The address's moment after the click to start; then Page Down to the next chapter.
  await startShow(client, url + '?t=' + ADDRESS_MOMENT);
  const byAddress = await arrival(client, 'the seek of the address');
  await checkArrival(client, '?t=' + ADDRESS_MOMENT, byAddress, references.get(ADDRESS_MOMENT_MS));
  // The music goes on from there in step: after a while the worklet's position is the one the
  // module reaches in as much audio time.
  await sleep(2000);
  const later = await evaluate(client, `({position: kestle.position(), audio: Module.kestlePage.music.context.currentTime})`);
  const rows = songRows.get('THINGS.S3M');
  const reachedAt = position => (rows.find(r => r.position === position) || {frames: NaN}).frames / 44100 * 1000;
  const musicMs = reachedAt(showPosition(later.position)) - reachedAt(byAddress.position === -1 ? -1 : showPosition(byAddress.position));
  const audioMs = 1000 * (later.audio - byAddress.audioTime);
  check('after the seek the music plays on in step with the audio clock', Math.abs(musicMs - audioMs) <= POSITION_TOLERANCE_MS,
        'audio ' + audioMs.toFixed(0) + ' ms, music ' + musicMs.toFixed(0) + ' ms');

  await pressKey(client, 'PageDown');
  const byKey = await arrival(client, 'the seek of Page Down');
  const next = chapters.find(c => c.ms > ADDRESS_MOMENT_MS);
  check('Page Down goes to the next chapter', byKey.targetMs === next.ms, byKey.targetMs + ', ' + next.name + ' at ' + next.ms);
  await checkArrival(client, 'Page Down to ' + next.name, byKey, references.get(next.ms));
  await sleep(1000);
  const after = await evaluate(client, `({frames: kestle.frames(), state: kestle.status.state})`);
  check('the show plays on after the seeks', after.frames > 0 && after.state === 'running', JSON.stringify(after));

  await player.mediaSession(client, check, chapters);
  await player.keysAndBursts(client, check, chapters);
}

function momentText(ms) {
  const pad = (value, digits) => String(value).padStart(digits, '0');
  const fraction = pad(ms % 1000, 3).replace(/0+$/, '');
  return pad(Math.floor(ms / 60000), 2) + ':' + pad(Math.floor(ms / 1000) % 60, 2) + (fraction ? '.' + fraction : '');
}

// What the page says in the bad states, without the show running: a browser without WebAssembly or
// AudioWorklet, and a data file that does not download.
async function badStates(client, url) {
  const messageAfterLoad = async () => {
    await client.Page.navigate({url});
    return waitFor('the page\'s message', () => evaluate(client,
      `(() => { const message = document.getElementById('message'), start = document.getElementById('start');
         return message && start && !message.hidden && start.offsetParent === null && message.textContent; })()`), 30000);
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
  // The whole show's pictures at the moments the seeks go to, beside the recorder's frames.
  const references = readReferenceMoments(referenceFolder);
  for (const ms of references.keys())
    fs.copyFileSync(path.join(referenceFolder, 'moment-' + ms + '.png'), path.join(recorded, 'moment-' + ms + '.png'));
  const songRows = readSongRows(path.join(site, 'data', 'song-rows.csv'));

  const browser = await openBrowser(site);
  const {client} = browser;
  try {
    const errors = await watchErrors(client);
    // Every request the page makes, to find any that leaves its own host.
    const requested = [];
    client.Network.requestWillBeSent(({request}) => requested.push(request.url));
    await client.Network.enable();
    // The service worker's copy is checked at the end; until then the page downloads as on a first visit.
    await client.Network.setBypassServiceWorker({bypass: true});
    await player.watchMediaSession(client);
    const screenshots = process.env.KESTLE_SCREENSHOTS;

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
    await player.pauseInStep(client, check);
    await player.mouseControls(client, check);
    await player.keyboardControls(client, check);

    await seeking(client, browser.url, references, songRows);
    if (screenshots) {
      await sleep(2500);
      await moveMouse(client, '#screen', 0.5, 0.4);
      await pressKey(client, 'p');
      await moveMouse(client, '#track', 0.62, 0.5);
      await player.screenshot(client, path.join(screenshots, 'page-controls-desktop.png'));
      await pressKey(client, 'r');
    }
    const chapters = await evaluate(client, `kestle.chapters().chapters`);
    await player.phone(client, check, browser.url, chapters, screenshots);
    await player.gentleSwitch(client, check, browser.url);

    check('no console errors', errors.length === 0, errors.join('; '));
    const elsewhere = requested.filter(url => !url.startsWith(browser.url) && !/^(data|blob):/.test(url));
    check('nothing is fetched from another host', requested.length > 0 && elsewhere.length === 0,
          requested.length + ' requests' + (elsewhere.length ? ', elsewhere: ' + elsewhere.join(' ') : ''));
    await badStates(client, browser.url);
    await player.offline(client, check, browser, site);
  } finally {
    await browser.close();
  }
}

main().catch(error => check('the browser test ran', false, error.message)).finally(() => {
  const failed = results.filter(r => !r.passed).length;
  console.log((results.length - failed) + ' passed, ' + failed + ' failed');
  process.exitCode = failed === 0 && results.length > 0 ? 0 : 1;
});
