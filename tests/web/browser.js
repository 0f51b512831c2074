// Headless Chromium on a served copy of the show's page, driven through the DevTools protocol: shared by
// the browser test and the evidence script.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const CDP = require(path.join(__dirname, '../../platform_web/node_modules/chrome-remote-interface'));

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(what, test, limitMs, stepMs = 100) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await test();
    if (value)
      return value;
    if (Date.now() > end)
      throw new Error('timed out waiting for ' + what);
    await sleep(stepMs);
  }
}

function serverAnswers(port) {
  return new Promise(resolve => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

// Serves `root` on 127.0.0.1 and starts Chromium headless with fake audio output; `close` ends both.
// `stopServer` takes the site off the network (the browser stays), `serve` puts a folder on at the same
// address (the same origin, as a host's new version of the site).
async function openBrowser(root) {
  const httpPort = await freePort();
  const startServer = folder => spawn('python3', ['-m', 'http.server', String(httpPort), '--bind', '127.0.0.1'],
                                      {cwd: folder, stdio: 'ignore'});
  let server = startServer(root);
  const stopServer = async () => {
    const exited = new Promise(resolve => server.once('exit', resolve));
    server.kill('SIGKILL');
    await exited;
  };
  const serve = async folder => {
    server = startServer(folder);
    await waitFor('the web server', () => serverAnswers(httpPort), 30000);
  };
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestle-chromium-'));
  const debugPort = await freePort();
  const chromium = spawn(process.env.CHROMIUM || 'chromium', [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--mute-audio', '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    '--window-size=1280,900', '--user-data-dir=' + profile, '--remote-debugging-port=' + debugPort, 'about:blank',
  ], {stdio: 'ignore'});
  const ended = new Promise(resolve => chromium.once('exit', resolve));
  const close = async client => {
    if (client) {
      await client.Browser.close().catch(() => {});
      await client.close().catch(() => {});
    }
    await Promise.race([ended, sleep(5000)]);
    chromium.kill('SIGKILL');
    server.kill('SIGKILL');
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
    } catch (error) {
      // A crash reporter may still write into the profile; the system cleans its temporary folder.
    }
  };
  try {
    await waitFor('the web server', () => serverAnswers(httpPort), 30000);
    const client = await waitFor('Chromium', () => CDP({port: debugPort}).catch(() => null), 60000, 250);
    return {client, url: 'http://127.0.0.1:' + httpPort + '/', close: () => close(client), stopServer, serve};
  } catch (error) {
    await close(null);
    throw error;
  }
}

// Watches the page for console errors, uncaught exceptions and failed loads.
async function watchErrors(client) {
  const errors = [];
  const {Runtime, Log, Page} = client;
  Runtime.consoleAPICalled(event => {
    if (event.type === 'error' || event.type === 'assert')
      errors.push('console.' + event.type + ': ' + event.args.map(arg => arg.value ?? arg.description).join(' '));
  });
  Runtime.exceptionThrown(event => {
    const details = event.exceptionDetails;
    errors.push('exception: ' + (details.exception ? details.exception.description : details.text));
  });
  Log.entryAdded(event => {
    if (event.entry.level === 'error')
      errors.push('log: ' + event.entry.text + (event.entry.url ? ' (' + event.entry.url + ')' : ''));
  });
  await Promise.all([Runtime.enable(), Log.enable(), Page.enable()]);
  return errors;
}

async function evaluate(client, expression) {
  const {result, exceptionDetails} = await client.Runtime.evaluate({expression, returnByValue: true, awaitPromise: true});
  if (exceptionDetails)
    throw new Error('in the page: ' + (exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text));
  return result.value;
}

async function click(client, selector) {
  const box = await evaluate(client, `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()`);
  for (const type of ['mousePressed', 'mouseReleased'])
    await client.Input.dispatchMouseEvent({type, x: box.x, y: box.y, button: 'left', clickCount: 1});
}

// A click at a point of the page (CSS pixels).
async function clickAt(client, x, y) {
  for (const type of ['mousePressed', 'mouseReleased'])
    await client.Input.dispatchMouseEvent({type, x, y, button: 'left', clickCount: 1});
}

// The pointer moved to a point of an element, given as shares of its width and height.
async function moveMouse(client, selector, across, down) {
  const box = await evaluate(client, `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return {x: r.x + r.width * ${across}, y: r.y + r.height * ${down}}; })()`);
  await client.Input.dispatchMouseEvent({type: 'mouseMoved', x: box.x, y: box.y});
}

// Keys of one letter, or named keys without text (Page Down: 'PageDown').
const KEY_CODES = {PageDown: 34, PageUp: 33, Home: 36, Tab: 9, Enter: 13, Escape: 27, ArrowLeft: 37, ArrowRight: 39,
                   ' ': 32, '?': 191};
const KEY_NAMES = {' ': 'Space', '?': 'Slash', Enter: 'Enter'};

// A key pressed and let go; `repeats` more key-down events of a held key before it is let go.
async function pressKey(client, key, repeats = 0) {
  const windowsVirtualKeyCode = KEY_CODES[key] || key.toUpperCase().charCodeAt(0);
  const code = KEY_NAMES[key] || (key.length === 1 ? 'Key' + key.toUpperCase() : key);
  const text = key.length === 1 ? key : key === 'Enter' ? '\r' : undefined;
  const down = {type: text ? 'keyDown' : 'rawKeyDown', key, code, windowsVirtualKeyCode, text};
  await client.Input.dispatchKeyEvent(down);
  for (let i = 0; i < repeats; ++i)
    await client.Input.dispatchKeyEvent({...down, autoRepeat: true});
  await client.Input.dispatchKeyEvent({type: 'keyUp', key, code, windowsVirtualKeyCode});
}

// A finger's tap at a point of the page, and a drag along points (touch emulation on).
async function tapAt(client, x, y) {
  await client.Input.dispatchTouchEvent({type: 'touchStart', touchPoints: [{x, y}]});
  await client.Input.dispatchTouchEvent({type: 'touchEnd', touchPoints: []});
}

async function dragThrough(client, points) {
  await client.Input.dispatchTouchEvent({type: 'touchStart', touchPoints: [points[0]]});
  for (const point of points.slice(1)) {
    await sleep(30);
    await client.Input.dispatchTouchEvent({type: 'touchMove', touchPoints: [point]});
  }
  await client.Input.dispatchTouchEvent({type: 'touchEnd', touchPoints: []});
}

// The centre of an element, or the point at shares of its width and height.
function pointOf(client, selector, across = 0.5, down = 0.5) {
  return evaluate(client, `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return {x: r.x + r.width * ${across}, y: r.y + r.height * ${down}}; })()`);
}

async function tap(client, selector, across, down) {
  const point = await pointOf(client, selector, across, down);
  await tapAt(client, point.x, point.y);
}

// Opens the page with its query, clicks (or taps) the start screen and waits until the show runs.
async function startShow(client, url, byTouch = false) {
  await client.Page.navigate({url});
  await waitFor('the start screen', () => evaluate(client,
    `document.readyState === 'complete' && document.getElementById('product').complete`), 60000);
  await (byTouch ? tap(client, '#start') : click(client, '#start'));
  await waitFor('the show to run', () => evaluate(client, `kestle.status.state === 'running' && kestle.showMs() > 0`), 60000);
}

// The 320 x 200 picture on the canvas as a PNG, written to `file`.
async function saveCanvas(client, file) {
  const url = await evaluate(client, `document.getElementById('screen').toDataURL('image/png')`);
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
}

module.exports = {sleep, waitFor, openBrowser, watchErrors, evaluate, click, clickAt, moveMouse, pressKey, startShow, saveCanvas,
                  tap, tapAt, dragThrough, pointOf};
