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

// Serves `root` on 127.0.0.1 and starts Chromium headless with fake audio output; `close` ends both.
async function openBrowser(root) {
  const httpPort = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(httpPort), '--bind', '127.0.0.1'],
                       {cwd: root, stdio: 'ignore'});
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
    await waitFor('the web server', () => new Promise(resolve => {
      const socket = net.connect(httpPort, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    }), 30000);
    const client = await waitFor('Chromium', () => CDP({port: debugPort}).catch(() => null), 60000, 250);
    return {client, url: 'http://127.0.0.1:' + httpPort + '/', close: () => close(client)};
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
const KEY_CODES = {PageDown: 34, PageUp: 33, Home: 36};

async function pressKey(client, key) {
  if (KEY_CODES[key]) {
    const code = key;
    const windowsVirtualKeyCode = KEY_CODES[key];
    await client.Input.dispatchKeyEvent({type: 'rawKeyDown', key, code, windowsVirtualKeyCode});
    await client.Input.dispatchKeyEvent({type: 'keyUp', key, code, windowsVirtualKeyCode});
    return;
  }
  const code = 'Key' + key.toUpperCase();
  await client.Input.dispatchKeyEvent({type: 'keyDown', key, code, text: key});
  await client.Input.dispatchKeyEvent({type: 'keyUp', key, code});
}

// Opens the page with its query, clicks the start screen and waits until the show runs.
async function startShow(client, url) {
  await client.Page.navigate({url});
  await waitFor('the start screen', () => evaluate(client,
    `document.readyState === 'complete' && document.getElementById('product').complete`), 60000);
  await click(client, '#start');
  await waitFor('the show to run', () => evaluate(client, `kestle.status.state === 'running' && kestle.showMs() > 0`), 60000);
}

// The 320 x 200 picture on the canvas as a PNG, written to `file`.
async function saveCanvas(client, file) {
  const url = await evaluate(client, `document.getElementById('screen').toDataURL('image/png')`);
  fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
}

module.exports = {sleep, waitFor, openBrowser, watchErrors, evaluate, click, clickAt, moveMouse, pressKey, startShow, saveCanvas};
