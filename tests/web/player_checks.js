// The player's checks in the browser test's one Chromium: the controls by mouse, keyboard and touch, the
// controls hiding in play, pause keeping the ticks on the music, held keys and bursts of seeks, the
// system's media controls, a phone held either way, the gentle mode switch, and the page played offline
// from its service worker and replaced whole by a new version.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {sleep, waitFor, evaluate, click, clickAt, moveMouse, pressKey, startShow, tap, tapAt, dragThrough, pointOf} =
  require('./browser');

// The controls hide this long after the pointer last moved (the page's 2.5 s, and some).
const CONTROLS_HIDE_MS = 3500;
// How long the seeks may take here at most (a sanitizer build's machine, busy with other tests).
const SEEK_LIMIT_MS = 60000;
// Over each pause (or a hidden page) the show's clock and the audio clock move together within this
// much (a hold is measured to a millisecond or so). A hold that let the show run while the audio stopped
// or started would move them apart by that time each hold, one way (a few milliseconds in headless
// Chromium, tens on a real device), and the show's clock would move while held; one measured by the
// audio's rendering rather than its output would be off by the output's latency (30 ms here).
const IN_STEP_MS = 10;
const HOLDS = 6;
// Chapters whose seeks play little unseen (they begin at or near their part's start), so that the
// checks cost seconds: their places in the chapter list.
const CHEAP = {rubber: 3, morphs: 7, globe: 8, road: 16};
// A phone held upright and on its side (CSS pixels).
const PHONE = {width: 390, height: 844};
// The controls in the order Tab reaches them, each with its accessible name.
const TAB_ORDER = [['track', 'Moment of the show'], ['play', 'Pause'], ['mute', 'Mute'], ['volume', 'Volume'],
                   ['help-button', 'Keys'], ['fullscreen', 'Full screen']];

// Presses Tab until the element has the focus (the page's order from wherever the focus was).
async function tabTo(client, id) {
  for (let i = 0; i < 12; ++i) {
    await pressKey(client, 'Tab');
    if (await evaluate(client, `document.activeElement.id === '${id}'`))
      return;
  }
}

const shown = client => evaluate(client, `document.getElementById('controls').classList.contains('shown')`);
const player = client => evaluate(client, `({paused: kestle.status.paused, audio: Module.kestlePage.music.context.state,
  gain: Module.kestlePage.music.viewerGain.gain.value, volume: Number(document.getElementById('volume').value),
  help: !document.getElementById('help').hidden, fullscreen: Boolean(document.fullscreenElement),
  play: document.getElementById('play').getAttribute('aria-label'), frames: kestle.frames()})`);

// Waits for the held show's audio to stop, or the running one's to run.
const audioSettles = (client, state) => waitFor('the audio to be ' + state, () => evaluate(client,
  `Module.kestlePage.music.context.state === '${state}'`), 5000, 20);

// Each control by mouse: the picture and the play button pause and play, mute and volume set the
// viewer's gain, "?" lists the keys, the full screen button; the controls hide again in play.
async function mouseControls(client, check) {
  await moveMouse(client, '#screen', 0.5, 0.4);
  check('the controls show when the pointer moves', await shown(client));
  const steps = [
    ['#play', s => s.paused && s.play === 'Play', 'the play button pauses'],
    ['#play', s => !s.paused && s.play === 'Pause', 'the play button plays'],
    ['#screen', s => s.paused, 'a click on the picture pauses'],
    ['#screen', s => !s.paused, 'a click on the picture plays'],
    ['#mute', s => s.gain === 0, 'the mute button silences'],
    ['#mute', s => s.gain === 1, 'the mute button brings the sound back'],
    ['#help-button', s => s.help, 'the "?" button lists the keys'],
    ['#help-close', s => !s.help, 'the keys\' list closes'],
    ['#fullscreen', s => s.fullscreen, 'the full screen button goes full screen'],
    ['#fullscreen', s => !s.fullscreen, 'the full screen button leaves full screen'],
  ];
  for (const [selector, expected, name] of steps) {
    await moveMouse(client, '#screen', 0.5, 0.4);
    await click(client, selector);
    await sleep(selector === '#fullscreen' ? 600 : 100);
    const state = await player(client);
    check(name + ' (mouse)', expected(state), JSON.stringify(state));
  }
  await audioSettles(client, 'running');
  await moveMouse(client, '#screen', 0.5, 0.4);
  const slider = await pointOf(client, '#volume', 0.25, 0.5);
  await clickAt(client, slider.x, slider.y);
  const volume = await player(client);
  check('the volume slider sets the volume (mouse)', Math.abs(volume.gain - volume.volume / 100) < 1e-6 &&
        volume.volume >= 15 && volume.volume <= 35, JSON.stringify(volume));
  await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: 5, y: 5});
  await sleep(CONTROLS_HIDE_MS);
  check('the controls hide while the show plays', !(await shown(client)) &&
        await evaluate(client, `document.getElementById('picture').classList.contains('idle')`));
}

// Each control by keyboard: Tab reaches them in order with a visible focus and a name, Enter and Space
// press them, the arrows move the volume; Space anywhere else pauses and plays.
async function keyboardControls(client, check) {
  const reached = [];
  await tabTo(client, TAB_ORDER[0][0]);
  for (let i = 0; i < TAB_ORDER.length; ++i) {
    if (i > 0)
      await pressKey(client, 'Tab');
    reached.push(await evaluate(client, `(() => { const element = document.activeElement, style = getComputedStyle(element);
      return {id: element.id, name: element.getAttribute('aria-label'), visible: element.matches(':focus-visible') &&
        (style.outlineStyle !== 'none' || style.boxShadow !== 'none'),
        shown: document.getElementById('controls').classList.contains('shown')}; })()`));
  }
  const expected = TAB_ORDER.map(([id, name]) => ({id, name, visible: true, shown: true}));
  check('Tab reaches every control with a visible focus and a name', JSON.stringify(reached) === JSON.stringify(expected),
        JSON.stringify(reached));
  await sleep(CONTROLS_HIDE_MS);
  check('the controls stay while a control has the keyboard\'s focus', await shown(client));

  const focus = id => evaluate(client, `document.getElementById('${id}').focus()`);
  const steps = [
    ['play', 'Enter', s => s.paused, 'Enter on the play button pauses'],
    ['play', ' ', s => !s.paused, 'Space on the play button plays'],
    ['mute', 'Enter', s => s.gain === 0, 'Enter on the mute button silences'],
    ['mute', ' ', s => s.gain > 0, 'Space on the mute button brings the sound back'],
    ['volume', 'ArrowLeft', s => s.volume === 95 && Math.abs(s.gain - 0.95) < 1e-6, 'the arrow keys on the volume slider'],
    ['help-button', 'Enter', s => s.help, 'Enter on "?" lists the keys'],
    ['help-close', 'Escape', s => !s.help, 'Escape closes the keys\' list'],
    ['fullscreen', 'Enter', s => s.fullscreen, 'Enter on the full screen button goes full screen'],
    ['fullscreen', ' ', s => !s.fullscreen, 'Space on the full screen button leaves full screen'],
  ];
  await evaluate(client, `(() => { const volume = document.getElementById('volume'); volume.value = 100;
    volume.dispatchEvent(new Event('input')); })()`);
  for (const [id, key, expected, name] of steps) {
    await focus(id);
    await pressKey(client, key);
    await sleep(id === 'fullscreen' ? 600 : 100);
    const state = await player(client);
    check(name + ' (keyboard)', expected(state), JSON.stringify(state));
  }
  await evaluate(client, `document.activeElement.blur()`);
  await audioSettles(client, 'running');
  await pressKey(client, ' ');
  const paused = await player(client);
  await pressKey(client, ' ');
  const playing = await player(client);
  check('Space pauses and plays', paused.paused && !playing.paused, JSON.stringify([paused, playing]));
  await audioSettles(client, 'running');
}

// Pauses and a hidden page keep the show's clock (its ticks) on the audio clock (the song position
// heard): the show holds, the audio stops once it is held, and the show goes on once the audio runs.
async function pauseInStep(client, check) {
  const reading = () => evaluate(client, `({show: kestle.showMs(), audio: kestle.audioMs(), position: kestle.position()})`);
  const setVisibility = state => evaluate(client, `(() => {
    Object.defineProperty(document, 'visibilityState', {value: '${state}', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await sleep(500);
  const before = await reading();
  const gaps = [];
  const drifts = [];
  for (let i = 0; i < HOLDS; ++i) {
    const last = i === HOLDS - 1;
    const from = await reading();
    await (last ? setVisibility('hidden') : pressKey(client, i % 2 ? 'p' : ' '));
    await audioSettles(client, 'suspended');
    const held = await reading();
    await sleep(400);
    const stillHeld = await reading();
    gaps.push(stillHeld.show - held.show);
    await (last ? setVisibility('visible') : pressKey(client, i % 2 ? 'r' : ' '));
    await audioSettles(client, 'running');
    await sleep(400);
    const to = await reading();
    drifts.push(Math.round((to.show - from.show) - (to.audio - from.audio)));
  }
  const after = await reading();
  check('pauses and a hidden page keep the ticks on the music', drifts.every(drift => Math.abs(drift) <= IN_STEP_MS) &&
        gaps.every(gap => gap === 0) && after.position !== before.position,
        'the show\'s clock moved ' + (after.show - before.show).toFixed(0) + ' ms, the audio clock ' +
        (after.audio - before.audio).toFixed(0) + ' ms over ' + HOLDS + ' holds (apart by ' + drifts.join(', ') +
        ' ms a hold); held, the show moved ' + gaps.join(', ') + ' ms');
}

// A held key acts once; a burst of seeks makes one program instance, which goes to the last; the
// address changes once, when the seek lands.
async function keysAndBursts(client, check, chapters) {
  await evaluate(client, `(() => { window.testAddresses = [];
    const replace = history.replaceState.bind(history);
    history.replaceState = (state, title, url) => { testAddresses.push(String(url)); replace(state, title, url); }; })()`);
  const index = await evaluate(client, `Module._kestle_show_chapter()`);
  await pressKey(client, 'PageDown', 6);
  const held = await evaluate(client, `kestle.status.seek.targetMs`);
  await waitFor('the seek of the held key', () => evaluate(client, `kestle.status.seek.arrivedAt !== null`), SEEK_LIMIT_MS, 20);
  await pressKey(client, ' ', 5);
  const paused = await evaluate(client, `kestle.status.paused`);
  await pressKey(client, ' ');
  check('a held key acts once (its repeats are ignored)', held === chapters[index + 1].ms && paused,
        'Page Down held from chapter ' + index + ' went to ' + held + ' (the next chapter starts at ' +
        chapters[index + 1].ms + '); Space held left the show ' + (paused ? 'paused' : 'playing'));
  await audioSettles(client, 'running');

  const targets = [chapters[CHEAP.rubber].ms, chapters[CHEAP.globe].ms, chapters[CHEAP.road].ms + 1500];
  const instancesBefore = await evaluate(client, `kestle.status.instances`);
  await evaluate(client, `(() => { testAddresses.length = 0; ${targets.map(ms => `kestle.seek(${ms});`).join(' ')} })()`);
  const seek = await waitFor('the last seek of the burst', () => evaluate(client,
    `kestle.status.seek && kestle.status.seek.arrivedAt !== null && kestle.status.seek`), SEEK_LIMIT_MS, 20);
  const burst = await evaluate(client, `({instances: kestle.status.instances, addresses: testAddresses, args: kestle.status.args})`);
  check('a burst of seeks makes one instance, which goes to the last', seek.targetMs === targets[2] &&
        burst.instances - instancesBefore === 1 && burst.args.join(' ').endsWith('--at ' + momentText(targets[2])),
        JSON.stringify({target: seek.targetMs, made: burst.instances - instancesBefore, args: burst.args}));
  check('the address changes once, when the seek lands', burst.addresses.length === 1 &&
        burst.addresses[0].endsWith('t=' + momentText(targets[2])), JSON.stringify(burst.addresses));
}

function momentText(ms) {
  const pad = (value, digits) => String(value).padStart(digits, '0');
  const fraction = pad(ms % 1000, 3).replace(/0+$/, '');
  return pad(Math.floor(ms / 60000), 2) + ':' + pad(Math.floor(ms / 1000) % 60, 2) + (fraction ? '.' + fraction : '');
}

// Records the page's media session handlers and position, on every page the browser opens.
const MEDIA_SESSION_SPY = `(() => {
  window.testMediaActions = {};
  const session = navigator.mediaSession;
  if (!session)
    return;
  const setAction = session.setActionHandler.bind(session);
  session.setActionHandler = (action, handler) => { testMediaActions[action] = handler; setAction(action, handler); };
  const setPosition = session.setPositionState.bind(session);
  session.setPositionState = state => { window.testMediaPosition = state; setPosition(state); };
})()`;

function watchMediaSession(client) {
  return client.Page.addScriptToEvaluateOnNewDocument({source: MEDIA_SESSION_SPY});
}

// The system's media controls: the show's name and the product picture, and each action.
async function mediaSession(client, check, chapters) {
  const metadata = await evaluate(client, `(async () => {
    const data = navigator.mediaSession.metadata;
    const art = await Promise.all(data.artwork.map(async a => {
      const image = await createImageBitmap(await (await fetch(a.src)).blob());
      return a.sizes + ' ' + image.width + 'x' + image.height;
    }));
    return {title: data.title, art, actions: Object.keys(testMediaActions).sort()};
  })()`);
  check('the media session names the show and shows the product picture', metadata.title === 'Kestle/2 Technology Demo' &&
        metadata.art.includes('485x360 485x360') && metadata.art.every(a => a.split(' ')[0] === a.split(' ')[1]) &&
        JSON.stringify(metadata.actions) === JSON.stringify(['nexttrack', 'pause', 'play', 'previoustrack', 'seekto']),
        JSON.stringify(metadata));
  const act = (action, details) => evaluate(client, `testMediaActions.${action}(${JSON.stringify(details || {action})})`);
  await act('pause');
  const paused = await evaluate(client, `({paused: kestle.status.paused, state: navigator.mediaSession.playbackState})`);
  await audioSettles(client, 'suspended');
  await act('play');
  const playing = await evaluate(client, `({paused: kestle.status.paused, state: navigator.mediaSession.playbackState})`);
  check('the media session pauses and plays', paused.paused && paused.state === 'paused' &&
        !playing.paused && playing.state === 'playing', JSON.stringify([paused, playing]));
  await audioSettles(client, 'running');

  const arrive = async (action, details) => {
    await act(action, details);
    return waitFor(action, () => evaluate(client, `kestle.status.seek && kestle.status.seek.arrivedAt !== null &&
      ({target: kestle.status.seek.targetMs, position: testMediaPosition})`), SEEK_LIMIT_MS, 20);
  };
  const to = chapters[CHEAP.morphs];
  const bySeek = await arrive('seekto', {action: 'seekto', seekTime: to.ms / 1000});
  const byNext = await arrive('nexttrack');
  const byPrevious = await arrive('previoustrack');
  check('the media session seeks to a moment and to the next and previous chapter',
        bySeek.target === to.ms && byNext.target === chapters[CHEAP.globe].ms && byPrevious.target === to.ms &&
        Math.abs(bySeek.position.position * 1000 - to.ms) < 1000 && bySeek.position.playbackRate === 1,
        JSON.stringify([bySeek, byNext.target, byPrevious.target]));
}

// A phone held upright, then on its side, with touch: the picture fills the width (its shape kept),
// taps start, show the controls, pause and play; a drag on the timeline seeks; the buttons by taps.
async function phone(client, check, url, chapters, screenshots) {
  await client.Emulation.setDeviceMetricsOverride({...PHONE, deviceScaleFactor: 2, mobile: true});
  await client.Emulation.setTouchEmulationEnabled({enabled: true, maxTouchPoints: 5});
  try {
    await startShow(client, url, true);
    const layout = await evaluate(client, `(() => { const box = document.getElementById('screen').getBoundingClientRect();
      return {width: box.width, height: box.height, scroll: document.documentElement.scrollWidth,
              prompt: innerWidth}; })()`);
    check('on a phone held upright the picture fills the width, its shape kept',
          Math.abs(layout.width - PHONE.width) <= 1 && Math.abs(layout.width / layout.height - 1.6) < 0.01 &&
          layout.scroll <= PHONE.width, JSON.stringify(layout));
    await waitFor('the controls to hide', async () => !(await shown(client)), 10000);
    await tap(client, '#screen', 0.5, 0.3);
    const first = await player(client);
    check('a tap shows the controls', (await shown(client)) && !first.paused, JSON.stringify(first));
    await tap(client, '#screen', 0.5, 0.3);
    const paused = await player(client);
    if (screenshots)
      await screenshot(client, path.join(screenshots, 'page-controls-phone.png'));
    await tap(client, '#screen', 0.5, 0.3);
    const playing = await player(client);
    check('a tap on the picture pauses and plays', paused.paused && !playing.paused, JSON.stringify([paused, playing]));

    // A tap on the picture shows hidden controls (and only that).
    const reveal = async () => {
      if (!(await shown(client)))
        await tap(client, '#screen', 0.5, 0.3);
    };
    const steps = [
      ['#play', s => s.paused, 'the play button pauses'],
      ['#play', s => !s.paused, 'the play button plays'],
      ['#mute', s => s.gain === 0, 'the mute button silences'],
      ['#mute', s => s.gain === 1, 'the mute button brings the sound back'],
      ['#help-button', s => s.help, 'the "?" button lists the keys'],
      ['#help-close', s => !s.help, 'the keys\' list closes'],
    ];
    for (const [selector, expected, name] of steps) {
      await reveal();
      await tap(client, selector);
      await sleep(100);
      const state = await player(client);
      check(name + ' (touch)', expected(state), JSON.stringify(state));
    }
    await reveal();
    await tap(client, '#volume', 0.5, 0.5);
    const volume = await player(client);
    check('the volume slider sets the volume (touch)', volume.volume >= 40 && volume.volume <= 60 &&
          Math.abs(volume.gain - volume.volume / 100) < 1e-6, JSON.stringify(volume));

    // A drag along the timeline to a chapter's mark goes there when the finger lifts.
    const target = chapters[CHEAP.globe];
    const track = await evaluate(client, `(() => { const box = document.getElementById('track').getBoundingClientRect();
      return {left: box.left, width: box.width, y: box.top + box.height / 2}; })()`);
    await reveal();
    const markX = track.left + track.width * target.ms / (await evaluate(client, `kestle.chapters().endMs`));
    await dragThrough(client, [0.1, 0.3, 0.5].map(share => ({x: track.left + track.width * share, y: track.y}))
      .concat([{x: markX, y: track.y}]));
    const seek = await waitFor('the seek by a drag', () => evaluate(client,
      `kestle.status.seek && kestle.status.seek.arrivedAt !== null && kestle.status.seek`), SEEK_LIMIT_MS, 20);
    check('a drag on the timeline seeks (touch)', seek.targetMs === target.ms, seek.targetMs + ', ' + target.name + ' at ' + target.ms);

    await reveal();
    await tap(client, '#fullscreen');
    await sleep(600);
    const full = await player(client);
    await reveal();
    await tap(client, '#fullscreen');
    await sleep(600);
    const left = await player(client);
    check('the full screen button goes full screen and back (touch)', full.fullscreen && !left.fullscreen,
          JSON.stringify([full.fullscreen, left.fullscreen]));

    await client.Emulation.setDeviceMetricsOverride({width: PHONE.height, height: PHONE.width, deviceScaleFactor: 2,
                                                     mobile: true});
    await sleep(300);
    const side = await evaluate(client, `(() => { const box = document.getElementById('screen').getBoundingClientRect();
      return {width: box.width, height: box.height, top: box.top, left: box.left}; })()`);
    check('on a phone on its side the picture fills the height, its shape kept',
          Math.abs(side.height - PHONE.width) <= 1 && Math.abs(side.width / side.height - 1.6) < 0.01 &&
          side.top >= 0 && side.left >= 0, JSON.stringify(side));
  } finally {
    await client.Emulation.setTouchEmulationEnabled({enabled: false});
    await client.Emulation.clearDeviceMetricsOverride();
  }
}

async function screenshot(client, file) {
  const {data} = await client.Page.captureScreenshot({format: 'png'});
  fs.writeFileSync(file, Buffer.from(data, 'base64'));
}

// The gentle mode switch on the start screen: on by default when the system asks for less motion, set by
// mouse, keyboard and touch, and passed to the program as --gentle.
async function gentleSwitch(client, check, url) {
  const state = () => evaluate(client, `({on: document.getElementById('gentle').checked, args: kestle.chosenArgs()})`);
  const open = async reduce => {
    await client.Emulation.setEmulatedMedia({features: [{name: 'prefers-reduced-motion',
                                                         value: reduce ? 'reduce' : 'no-preference'}]});
    await client.Page.navigate({url});
    await waitFor('the start screen', () => evaluate(client, `document.readyState === 'complete'`), 30000);
    return state();
  };
  const plain = await open(false);
  const reduced = await open(true);
  check('gentle mode is on when the system asks for less motion, off otherwise', reduced.on && !plain.on &&
        JSON.stringify(reduced.args) === '["--gentle"]' && plain.args.length === 0, JSON.stringify([plain, reduced]));
  await click(client, '#gentle-switch');
  const byMouse = await state();
  await tabTo(client, 'gentle');
  await pressKey(client, ' ');
  const byKey = await evaluate(client, `({on: document.getElementById('gentle').checked, args: kestle.chosenArgs(),
    focused: document.activeElement.id,
    visible: getComputedStyle(document.querySelector('#gentle + .switch')).outlineStyle !== 'none',
    name: document.getElementById('gentle').labels[0].textContent.trim().replace(/\\s+/g, ' ')})`);
  await client.Emulation.setTouchEmulationEnabled({enabled: true, maxTouchPoints: 5});
  await tap(client, '#gentle-switch');
  const byTouch = await state();
  await client.Emulation.setTouchEmulationEnabled({enabled: false});
  await client.Emulation.setEmulatedMedia({features: []});
  check('the gentle mode switch by mouse, keyboard and touch sets --gentle', !byMouse.on && byMouse.args.length === 0 &&
        byKey.on && byKey.args[0] === '--gentle' && byKey.focused === 'gentle' && byKey.visible && /Gentle mode/.test(byKey.name) &&
        !byTouch.on && byTouch.args.length === 0, JSON.stringify([byMouse, byKey, byTouch]));
}

// The page kept by its service worker: the second visit plays with the server gone; a new version of the
// bundle replaces the kept one whole before its show starts.
async function offline(client, check, browser, site) {
  const {url} = browser;
  await client.Network.setBypassServiceWorker({bypass: false});
  await client.Page.navigate({url});
  const kept = await waitFor('the bundle kept', () => evaluate(client, `(async () => {
    const registration = await navigator.serviceWorker.ready;
    const names = (await caches.keys()).filter(name => name.startsWith('kestle2-'));
    if (!registration.active || registration.active.state !== 'activated' || names.length !== 1)
      return null;
    return {cache: names[0], files: (await (await caches.open(names[0])).keys()).length};
  })()`), 60000, 250);
  const files = fs.readFileSync(path.join(site, 'kestle-sw.js'), 'utf8').match(/const FILES = \[(.*)\];/)[1].split(',').length;
  check('the first visit keeps the whole bundle', kept.files === files && files > 20, JSON.stringify(kept) + ', ' + files + ' files');

  await browser.stopServer();
  await startShow(client, url + '?t=0:20');
  await waitFor('the show to play from the seek', () => evaluate(client, `kestle.status.seek.arrivedAt !== null`), SEEK_LIMIT_MS);
  const first = await evaluate(client, `({ms: kestle.showMs(), position: kestle.position()})`);
  await sleep(1500);
  const later = await evaluate(client, `({ms: kestle.showMs(), position: kestle.position(), frames: kestle.frames(),
    controlled: Boolean(navigator.serviceWorker.controller)})`);
  check('with the server gone the page plays from its cache', later.controlled && later.ms > first.ms &&
        later.position > first.position && later.frames > 0, JSON.stringify([first, later]));

  // The host's new version: another page text and another worker.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'kestle-next-'));
  try {
    fs.cpSync(site, next, {recursive: true, filter: source => !source.includes(path.sep + 'recorded')});
    const index = path.join(next, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(/Version ([^<]*)/, 'Version $1-next'));
    const worker = path.join(next, 'kestle-sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const BUNDLE = '([0-9a-f]+)'/, "const BUNDLE = 'next$1'"));
    await browser.serve(next);
    await client.Page.navigate({url});
    // The page reloads itself once the new version is in: the page may be between two documents.
    const replaced = await waitFor('the new version', () => evaluate(client, `(async () => {
      window.testUpdate = JSON.stringify(await (async () => { const r = await navigator.serviceWorker.getRegistration();
        return {installing: r && r.installing && r.installing.state, waiting: r && r.waiting && r.waiting.state,
                active: r && r.active && r.active.state, state: window.kestle && kestle.status.state,
                caches: await caches.keys()}; })());
      const version = document.getElementById('version');
      if (!version || !/-next$/.test(version.textContent) || !window.kestle || kestle.status.state !== 'start')
        return null;
      const names = (await caches.keys()).filter(name => name.startsWith('kestle2-'));
      const page = await (await caches.open(names[0])).match(new URL('index.html', location.href).href);
      return {names, page: /-next/.test(await page.text())};
    })()`).catch(() => null), 60000, 250).catch(async error => {
      throw new Error(error.message + ': ' + await evaluate(client, `window.testUpdate`).catch(() => ''));
    });
    check('a new version replaces the kept bundle whole', replaced.names.length === 1 && replaced.names[0].startsWith('kestle2-next') &&
          replaced.page, JSON.stringify(replaced));
    await browser.stopServer();
    await startShow(client, url);
    const version = await evaluate(client, `document.getElementById('version').textContent`);
    const started = await evaluate(client, `kestle.showMs()`);
    await sleep(1000);
    const playing = await evaluate(client, `kestle.status.state === 'running' && kestle.showMs() - ${started}`);
    check('the new version plays with the server gone', /-next$/.test(version) && playing >= 500,
          version + ', ' + playing + ' ms played in a second');
  } finally {
    fs.rmSync(next, {recursive: true, force: true});
  }
}

module.exports = {mouseControls, keyboardControls, pauseInStep, keysAndBursts, watchMediaSession, mediaSession, phone,
                  gentleSwitch, offline, screenshot};
