// The page around the show: the start screen, the data download, the audio worklet that plays the
// music, the canvas the show is presented on, and the keys. The program (kestle.js, kestle.wasm) reaches
// the page through `Module.kestlePage`.
//
// Page options: ?part=N starts at part N (1-4), ?mute plays without sound, ?aspect=4:3 shows the
// pixels in the 4:3 shape of the screens of the day.
'use strict';

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;
  const DATA_FOLDER = '/data';
  // Every file the show opens, in the order it needs them.
  const DATA_FILES = ['SYSTEM.VFN', 'tavrik.fli', 'MIXOLOG.MTM', 'kestle.000', 'kestle.001', 'THINGS.S3M',
                      'kestle.002', 'NAX.S3M', 'kestle.003', 'ZT-KEL.S3M'];
  // How much taller than wide a pixel is shown in the 4:3 shape (320 x 200 on a 4:3 screen).
  const CRT_PIXEL_HEIGHT = 1.2;

  const options = new URLSearchParams(location.search);
  const elements = {
    start: document.getElementById('start'),
    screen: document.getElementById('screen'),
    message: document.getElementById('message'),
    stage: document.getElementById('stage'),
  };

  // What the page is doing, for people and tests: start, loading, running, ended or failed.
  const status = {state: 'start', paused: false, hidden: false};

  function say(text) {
    elements.message.textContent = text;
    elements.message.hidden = false;
  }

  function fail(text) {
    status.state = 'failed';
    elements.start.hidden = true;
    say(text);
  }

  function missingFeature() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return 'This browser cannot run WebAssembly, which the show is built in. ' +
             'Please open the page in a current browser.';
    if (typeof AudioWorkletNode !== 'function' || !window.isSecureContext)
      return 'This browser has no AudioWorklet here, which plays the show\'s music. ' +
             'Please open the page in a current browser, from https:// or from this machine (127.0.0.1).';
    return null;
  }

  // ---- Data ----

  function download(name) {
    return fetch('data/' + name).then(response => {
      if (!response.ok)
        throw new Error('The show\'s data file "' + name + '" could not be downloaded (' + response.status + ' ' +
                        response.statusText + ').');
      return response.arrayBuffer();
    }, () => {
      throw new Error('The show\'s data file "' + name + '" could not be downloaded (no answer from the server).');
    }).then(bytes => [name, new Uint8Array(bytes)]);
  }

  // ---- Music ----

  // The audio clock's idea of the sample frame leaving the output now.
  function heardFrame(context) {
    let time = context.currentTime - (context.outputLatency || context.baseLatency || 0);
    if (context.getOutputTimestamp && context.state === 'running') {
      const stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0)
        time = Math.min(context.currentTime, stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000);
    }
    return Math.max(0, time) * context.sampleRate;
  }

  function startMusic() {
    const context = new AudioContext({latencyHint: 'interactive'});
    const gain = context.createGain();
    gain.connect(context.destination);
    return context.audioWorklet.addModule('kestle-music.worklet.js').then(() => new Promise((resolve, reject) => {
      const node = new AudioWorkletNode(context, 'kestle-music', {numberOfInputs: 0, outputChannelCount: [2]});
      node.connect(gain);
      const music = {
        context, gain, node,
        changes: [],   // {frame, position} reported by the worklet, oldest first
        heardPosition: -1,
        // Each play or stop starts a generation: the previous module's buffers are still heard, but its
        // reports, queued or still on their way, are dropped, and the new module's start is reported at once.
        generation: 0,
        restart(position) {
          music.generation += 1;
          music.changes = [];
          music.heardPosition = position;
        },
        load(id, bytes) { node.port.postMessage({cmd: 'load', id, bytes}, [bytes.buffer]); },
        play(id, loop) {
          music.restart(0);  // order 0, row 0
          node.port.postMessage({cmd: 'play', id, loop, generation: music.generation});
        },
        stop() {
          music.restart(-1);
          node.port.postMessage({cmd: 'stop', generation: music.generation});
        },
        free(id) { node.port.postMessage({cmd: 'free', id}); },
        pause(paused) { node.port.postMessage({cmd: 'pause', paused}); },
        volume(level) { gain.gain.value = level / 100; },
        // The position heard now: the last reported change whose frame the output has reached.
        heard() {
          const frame = heardFrame(context);
          while (music.changes.length && music.changes[0].frame <= frame)
            music.heardPosition = music.changes.shift().position;
          return music.heardPosition;
        },
        rate() { return context.sampleRate; },
        latencyMs() { return 1000 * (context.outputLatency || context.baseLatency || 0); },
      };
      node.port.onmessage = event => {
        const message = event.data;
        if (message.cmd === 'position') {
          if (message.generation === music.generation)
            music.changes.push({frame: message.frame, position: message.position});
        }
        else if (message.cmd === 'ready')
          resolve(music);
        else if (message.cmd === 'failed')
          reject(new Error('The music player stopped: ' + message.text + '.'));
      };
      node.onprocessorerror = () => reject(new Error('The music player could not start.'));
    })).then(music => context.resume().then(() => music));
  }

  // ---- Presentation ----

  function fitCanvas() {
    const pixelHeight = options.get('aspect') === '4:3' ? CRT_PIXEL_HEIGHT : 1;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth / WIDTH, innerHeight / (HEIGHT * pixelHeight))));
    elements.screen.style.width = WIDTH * scale + 'px';
    elements.screen.style.height = Math.round(HEIGHT * pixelHeight * scale) + 'px';
  }

  function presentFrames() {
    const canvas = elements.screen.getContext('2d', {alpha: false});
    const present = () => {
      if (!status.paused && !status.hidden) {
        const at = Module._kestle_canvas_frame();
        const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, at, WIDTH * HEIGHT * 4);
        canvas.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
      }
      requestAnimationFrame(present);
    };
    requestAnimationFrame(present);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else if (elements.stage.requestFullscreen)
      elements.stage.requestFullscreen().catch(() => {});
  }

  // ---- Holding the show: P and R, and the page's visibility ----
  // The show thread stops at its next sleep or poll and the audio context stops with it, so that picture,
  // music and ticks stand still together.

  const hold = {releaseWaiting: null};

  function updateHold(music) {
    const held = status.paused || status.hidden;
    Module._kestle_hold_show(held ? 1 : 0);
    if (held)
      music.context.suspend();
    else
      music.context.resume();
    if (!held && hold.releaseWaiting) {
      const wakeUp = hold.releaseWaiting;
      hold.releaseWaiting = null;
      wakeUp();
    }
  }

  function listenForKeys(music) {
    addEventListener('keydown', event => {
      const key = event.key.toLowerCase();
      if (key === 'p' && !status.paused) {
        status.paused = true;
        updateHold(music);
      } else if (key === 'r' && status.paused) {
        status.paused = false;
        updateHold(music);
      } else if (key === 'f') {
        toggleFullscreen();
      }
    });
    elements.screen.addEventListener('dblclick', toggleFullscreen);
    document.addEventListener('visibilitychange', () => {
      status.hidden = document.visibilityState === 'hidden';
      updateHold(music);
    });
  }

  // ---- The program ----

  // The program's last lines on standard output: what it said before it ended with an error.
  const PRINTED_LINES_KEPT = 4;
  const printed = [];
  const stopped = () => {
    if (status.state === 'running')
      fail('The show stopped.' + (printed.length ? '\n' + printed.join('\n') : ''));
  };
  addEventListener('error', stopped);
  addEventListener('unhandledrejection', stopped);

  // A turn of the browser's task loop without a timer (nested timers are clamped to 4 ms).
  const turns = new MessageChannel();
  const turnWaiting = [];
  turns.port1.onmessage = () => { const wakeUp = turnWaiting.shift(); if (wakeUp) wakeUp(); };

  function startProgram(music, files) {
    const part = Number(options.get('part'));
    const args = [];
    if (part >= 1 && part <= 4)
      args.push('--part', String(part));
    if (options.has('mute'))
      args.push('--mute');

    window.Module = {
      noInitialRun: true,
      kestlePage: {
        music,
        yieldTurn(wakeUp) { turnWaiting.push(wakeUp); turns.port2.postMessage(0); },
        whenReleased(wakeUp) { hold.releaseWaiting = wakeUp; },
        message(title, text) { say(title + ': ' + text); },
        ended() { status.state = 'ended'; },
      },
      preRun: [() => {
        Module.FS.mkdir(DATA_FOLDER);
        for (const [name, bytes] of files)
          Module.FS.writeFile(DATA_FOLDER + '/' + name, bytes);
      }],
      onRuntimeInitialized() {
        status.state = 'running';
        elements.start.hidden = true;
        elements.screen.hidden = false;
        fitCanvas();
        addEventListener('resize', fitCanvas);
        listenForKeys(music);
        presentFrames();
        Module.callMain(args);
      },
      onAbort(what) { fail('The show stopped: ' + what); },
      print(text) {
        console.log(text);
        printed.push(text);
        printed.splice(0, printed.length - PRINTED_LINES_KEPT);
      },
      printErr(text) { console.warn(text); },
    };
    const script = document.createElement('script');
    script.src = 'kestle.js';
    script.onerror = () => fail('The show\'s program "kestle.js" could not be downloaded.');
    document.body.appendChild(script);
  }

  // Statistics for people and tests.
  window.kestle = {
    status,
    frames: () => (window.Module && Module._kestle_show_frames ? Module._kestle_show_frames() : 0),
    showMs: () => (window.Module && Module._kestle_show_ms ? Module._kestle_show_ms() : 0),
    busyMs: () => (window.Module && Module._kestle_show_busy_ms ? Module._kestle_show_busy_ms() : 0),
    position: () => (window.Module && Module.kestlePage ? Module.kestlePage.music.heard() : -1),
  };

  const missing = missingFeature();
  if (missing) {
    fail(missing);
    return;
  }
  const data = Promise.all(DATA_FILES.map(download));
  data.catch(error => fail(error.message));

  elements.start.addEventListener('click', () => {
    if (status.state !== 'start')
      return;
    status.state = 'loading';
    elements.start.disabled = true;
    document.getElementById('prompt').textContent = 'Loading\u2026';
    Promise.all([startMusic(), data])
      .then(([music, files]) => startProgram(music, files))
      .catch(error => fail(error.message));
  });
})();
