// The page around the show: the start screen, the data download, the audio worklet that plays the
// music, the canvas the show is presented on, the player's controls, the keys, the system's media
// controls and the offline copy. The program (kestle.js, kestle.wasm) reaches the page through
// `Module.kestlePage`.
//
// Page options: ?t=MM:SS starts at that moment of the show (after the click to start), ?part=N at part N
// (1-4), ?mute starts with the sound off, ?aspect=4:3 shows the pixels in the 4:3 shape of the screens of
// the day. The address carries the moment a seek went to, so that it opens the show there again.
//
// Seeking: each seek runs a new instance of the program with --at, from the same compiled module and the
// same data; the instance that played before is left where it waits and never woken again.
'use strict';

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;
  const TITLE = 'Kestle/2 Technology Demo';
  const DATA_FOLDER = '/data';
  // Every file the show opens, in the order it needs them, then the lists it seeks with.
  const DATA_FILES = ['SYSTEM.VFN', 'tavrik.fli', 'MIXOLOG.MTM', 'kestle.000', 'kestle.001', 'THINGS.S3M',
                      'kestle.002', 'NAX.S3M', 'kestle.003', 'ZT-KEL.S3M', 'chapters-windowed.csv', 'song-rows.csv'];
  const CHAPTER_FILE = 'chapters-windowed.csv';
  // How much taller than wide a pixel is shown in the 4:3 shape (320 x 200 on a 4:3 screen).
  const CRT_PIXEL_HEIGHT = 1.2;
  // The controls stay this long after the pointer, a tap or a key last moved.
  const CONTROLS_SHOWN_MS = 2500;
  // A click this close to a chapter's mark (CSS pixels) goes to the chapter's start.
  const MARK_SNAP_PX = 6;
  // A click elsewhere goes to the moment under it, to a tenth of a second.
  const CLICK_STEP_MS = 100;
  // After a resume the show waits for the output's time stamps this long after it, and at most this
  // much longer.
  const OUTPUT_STAMP_SETTLE_MS = 50;
  const OUTPUT_STAMP_WAIT_MS = 200;
  // The arrow keys on the timeline move this far.
  const ARROW_STEP_MS = 10000;
  // From this scale up the picture is scaled by whole multiples (crisp pixels); below it, to the room.
  const WHOLE_SCALE_FROM = 2;
  // The controls go under the picture rather than over its foot when the room left has this many times
  // their height (a phone held upright).
  const CONTROLS_BELOW_ROOM = 2;

  const options = new URLSearchParams(location.search);
  const byId = id => document.getElementById(id);
  const elements = {
    startScreen: byId('start-screen'), start: byId('start'), prompt: byId('prompt'), gentle: byId('gentle'),
    player: byId('player'), picture: byId('picture'), screen: byId('screen'), message: byId('message'),
    stage: byId('stage'), note: byId('seek-note'), noteText: byId('seek-note-text'), noteBar: byId('seek-note-bar'),
    controls: byId('controls'), track: byId('track'), played: byId('played'), knob: byId('knob'), marks: byId('marks'),
    tip: byId('tip'), time: byId('time'), play: byId('play'), mute: byId('mute'), volume: byId('volume'),
    helpButton: byId('help-button'), help: byId('help'), helpClose: byId('help-close'), fullscreen: byId('fullscreen'),
  };

  // What the page is doing, for people and tests: start, loading, running, ended or failed; held by the
  // viewer or by a hidden tab; and the last seek: where it went, when it was asked for and when its first
  // picture was on the canvas.
  const status = {state: 'start', paused: false, hidden: false, seek: null, args: null, instances: 0};

  function say(text) {
    elements.message.textContent = text;
    elements.message.hidden = false;
  }

  function fail(text) {
    status.state = 'failed';
    elements.startScreen.hidden = true;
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

  // ---- Moments and chapters ----

  // "MM:SS", "MM:SS.s" (up to thousandths) or seconds, as the programs' --at reads them; null otherwise.
  function parseMoment(text) {
    const match = /^(?:(\d{1,3}):(\d\d)|(\d{1,5}))(?:\.(\d{1,3}))?$/.exec(text || '');
    if (!match || (match[2] !== undefined && Number(match[2]) > 59))
      return null;
    const seconds = match[3] !== undefined ? Number(match[3]) : Number(match[1]) * 60 + Number(match[2]);
    return seconds * 1000 + (match[4] ? Number(match[4].padEnd(3, '0')) : 0);
  }

  const pad = (value, digits) => String(value).padStart(digits, '0');

  // MM:SS, with as many decimals as the moment needs (none for whole seconds).
  function momentText(ms) {
    const fraction = pad(ms % 1000, 3).replace(/0+$/, '');
    return pad(Math.floor(ms / 60000), 2) + ':' + pad(Math.floor(ms / 1000) % 60, 2) + (fraction ? '.' + fraction : '');
  }

  // MM:SS for the timeline's clock.
  const clockText = ms => pad(Math.floor(ms / 60000), 2) + ':' + pad(Math.floor(ms / 1000) % 60, 2);

  // The chapter list the program seeks with: the scenes with their starts, each part's start, the show's end.
  function parseChapters(bytes) {
    const list = {chapters: [], partStarts: new Map(), endMs: 0};
    for (const line of new TextDecoder().decode(bytes).split('\n')) {
      const fields = line.split(',');
      if (fields[0] === 'scene' && fields.length >= 4)
        list.chapters.push({ms: Number(fields[1]), part: Number(fields[2]), name: fields.slice(3).join(',')});
      else if (fields[0] === 'part' && fields.length >= 3)
        list.partStarts.set(Number(fields[2]), Number(fields[1]));
      else if (fields[0] === 'end')
        list.endMs = Number(fields[1]);
    }
    return list.chapters.length && list.endMs > 0 ? list : null;
  }

  // The chapter holding moment ms (the last one starting at or before it).
  function chapterAt(list, ms) {
    let found = 0;
    list.chapters.forEach((chapter, i) => { if (chapter.ms <= ms) found = i; });
    return found;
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

  // The show's gain (its own volume, --mute) goes through the viewer's (the volume slider and mute).
  function startMusic() {
    const context = new AudioContext({latencyHint: 'interactive'});
    const gain = context.createGain();
    const viewerGain = context.createGain();
    gain.connect(viewerGain);
    viewerGain.connect(context.destination);
    return context.audioWorklet.addModule('kestle-music.worklet.js').then(() => new Promise((resolve, reject) => {
      const node = new AudioWorkletNode(context, 'kestle-music', {numberOfInputs: 0, outputChannelCount: [2]});
      node.connect(gain);
      const music = {
        context, gain, viewerGain, node,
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
        // After a seek: the module from order and row, skipMs of the row already played.
        playFrom(id, loop, order, row, skipMs) {
          music.restart(order * 65536 + row);
          node.port.postMessage({cmd: 'play', id, loop, from: {order, row, skipMs}, generation: music.generation});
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

  // The picture as large as the room allows with its shape kept: by whole multiples with crisp pixels
  // once it is twice the show's size, to the room's width or height below that (a phone either way).
  function fitCanvas() {
    const pixelHeight = options.get('aspect') === '4:3' ? CRT_PIXEL_HEIGHT : 1;
    const fits = Math.min(innerWidth / WIDTH, innerHeight / (HEIGHT * pixelHeight));
    const scale = fits >= WHOLE_SCALE_FROM ? Math.floor(fits) : fits;
    const height = Math.floor(HEIGHT * pixelHeight * scale);
    elements.screen.style.width = Math.floor(WIDTH * scale) + 'px';
    elements.screen.style.height = height + 'px';
    elements.player.classList.remove('below');
    const below = innerHeight - height >= CONTROLS_BELOW_ROOM * elements.controls.offsetHeight;
    elements.player.classList.toggle('below', below && !document.fullscreenElement);
    elements.player.classList.toggle('fullscreen', Boolean(document.fullscreenElement));
    elements.fullscreen.setAttribute('aria-label', document.fullscreenElement ? 'Leave full screen' : 'Full screen');
  }

  function canvasContext() {
    return elements.screen.getContext('2d', {alpha: false});
  }

  // The program's picture on the canvas on every animation frame, except while a seek fast-forwards:
  // the last picture stays until the one at the moment comes.
  function presentFrames() {
    const canvas = canvasContext();
    const present = () => {
      const seeking = status.seek && status.seek.arrivedAt === null;
      if (!status.paused && !status.hidden && !seeking && program.module && program.module._kestle_canvas_frame) {
        const at = program.module._kestle_canvas_frame();
        const pixels = new Uint8ClampedArray(program.module.HEAPU8.buffer, at, WIDTH * HEIGHT * 4);
        canvas.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
      }
      updateControls();
      requestAnimationFrame(present);
    };
    requestAnimationFrame(present);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen().catch(() => {});
    else if (elements.stage.requestFullscreen)
      elements.stage.requestFullscreen().catch(() => {});
  }

  // ---- Holding the show: pause and play, and the page's visibility ----
  // The show thread stops at its next sleep or poll, and only then does the audio stop; the show goes on
  // only once the audio runs again. What the audio clock moved while the show was held (the music plays
  // into the start and end of a hold) the show's clock counts too, so that the ticks stay on the music.

  let holdGeneration = 0;

  function suspendAudio() {
    if (program.music)
      program.music.context.suspend();
    if (mediaSession.keepAlive)
      mediaSession.keepAlive.pause();
  }

  function releaseShow() {
    if (program.module)
      program.module._kestle_hold_show(0);
    const instance = program.instance;
    if (instance && instance.releaseWaiting) {
      const wakeUp = instance.releaseWaiting;
      instance.releaseWaiting = null;
      wakeUp();
    }
  }

  function updateHold() {
    const generation = ++holdGeneration;
    if (status.paused || status.hidden) {
      if (program.module)
        program.module._kestle_hold_show(1);
      // A show that waits already, or runs no more, holds at once; otherwise its next wait stops the audio.
      const instance = program.instance;
      if (!instance || !program.module || instance.releaseWaiting || status.state !== 'running')
        suspendAudio();
      return;
    }
    if (!program.music)
      return;
    if (mediaSession.keepAlive)
      mediaSession.keepAlive.play().catch(() => {});
    const context = program.music.context;
    context.resume().then(() => whenOutputStamped(context)).then(() => {
      if (generation === holdGeneration)
        releaseShow();
    });
  }

  // Resolves once the output has stamped its frames for a while: right after a resume the audio clock's
  // last stamp may still be the one from before the hold, or the first ones may not count the output's
  // latency yet, and the heard time would read the rendering's, a latency ahead.
  function whenOutputStamped(context) {
    const since = performance.now() + OUTPUT_STAMP_SETTLE_MS;
    return new Promise(resolve => {
      const look = () => {
        const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
        if (!stamp || stamp.performanceTime >= since || performance.now() > since + OUTPUT_STAMP_WAIT_MS)
          resolve();
        else
          setTimeout(look, 1);
      };
      look();
    });
  }

  function setPaused(paused) {
    if (status.state !== 'running' || status.paused === paused)
      return;
    status.paused = paused;
    updateHold();
    updatePlayState();
  }

  // Play after the show's end plays it again.
  function togglePlay() {
    if (status.state === 'ended')
      seekTo(0);
    else
      setPaused(!status.paused);
  }

  function updatePlayState() {
    const paused = status.paused || status.state === 'ended';
    elements.player.classList.toggle('paused', paused);
    elements.picture.classList.toggle('paused', status.paused);
    elements.play.setAttribute('aria-label', status.state === 'ended' ? 'Play again' : paused ? 'Play' : 'Pause');
    updateMediaSession();
  }

  // ---- Sound: the viewer's volume and mute, over the show's own volume ----

  const sound = {muted: options.has('mute'), volume: 100};

  function updateSound() {
    if (program.music)
      program.music.viewerGain.gain.value = sound.muted ? 0 : sound.volume / 100;
    elements.player.classList.toggle('muted', sound.muted || sound.volume === 0);
    elements.mute.setAttribute('aria-label', sound.muted ? 'Sound on' : 'Mute');
    elements.mute.setAttribute('aria-pressed', String(sound.muted));
    elements.volume.value = String(sound.volume);
    elements.volume.setAttribute('aria-valuetext', sound.muted ? 'muted' : sound.volume + ' %');
  }

  function toggleMute() {
    sound.muted = !sound.muted;
    if (!sound.muted && sound.volume === 0)
      sound.volume = 100;
    updateSound();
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

  // The instance on show: `module` is its Module, `instance` what the page keeps of it; `starting` an
  // instance being made, with `startArgs` the arguments its main will have (a newer seek replaces them).
  const program = {module: null, instance: null, starting: null, startArgs: null, startsAgain: false,
                   compiled: null, music: null, files: null, baseArgs: []};

  function compileProgram() {
    const bytes = () => fetch('kestle.wasm').then(response => {
      if (!response.ok)
        throw new Error('The show\'s program "kestle.wasm" could not be downloaded.');
      return response.arrayBuffer();
    }).then(buffer => WebAssembly.compile(buffer));
    // Compiling while downloading needs the server to send the type application/wasm.
    const streaming = WebAssembly.compileStreaming ? WebAssembly.compileStreaming(fetch('kestle.wasm')) : Promise.reject();
    return streaming.catch(bytes);
  }

  function loadProgramScript() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'kestle.js';
      script.onload = () => resolve();
      script.onerror = () => reject(new Error('The show\'s program "kestle.js" could not be downloaded.'));
      document.body.appendChild(script);
    });
  }

  // Leaves the instance on show where it waits: nothing wakes it again.
  function leaveInstance() {
    if (!program.instance)
      return;
    program.instance.left = true;
    program.instance.releaseWaiting = null;
    program.instance = null;
    program.module = null;
  }

  // Runs a new instance of the program with `args`, writing the data into its file system. While one is
  // being made (its main has not started), that one runs with these arguments instead: a burst of seeks
  // makes one instance, not one each.
  function runInstance(args) {
    program.startArgs = args;
    if (program.starting)
      return program.starting;
    leaveInstance();
    status.instances += 1;
    const instance = {left: false, releaseWaiting: null};
    const wake = wakeUp => () => { if (!instance.left) wakeUp(); };
    program.instance = instance;
    const page = {
      music: program.music,
      // The audio clock as the heard song position reads it (the output's time stamp, not the rendering).
      audioMs: () => (program.music ? 1000 * heardFrame(program.music.context) / program.music.context.sampleRate : -1),
      sleep(ms, wakeUp) { setTimeout(wake(wakeUp), ms); },
      yieldTurn(wakeUp) { turnWaiting.push(wake(wakeUp)); turns.port2.postMessage(0); },
      // The show thread waits, held: now the audio stops with it.
      whenReleased(wakeUp) {
        instance.releaseWaiting = wake(wakeUp);
        if (!instance.left && (status.paused || status.hidden))
          suspendAudio();
      },
      message(title, text) { say(title + ': ' + text); },
      ended() {
        if (instance.left)
          return;
        status.state = 'ended';
        updatePlayState();
      },
      seekBegan(targetMs, note) { if (!instance.left) seekNote(note, 0); },
      seekProgress(fraction) { if (!instance.left) seekNote(null, fraction); },
      seekArrived(targetMs, at) { if (!instance.left) arrived(targetMs, at); },
    };
    const config = {
      noInitialRun: true,
      kestlePage: page,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(program.compiled, imports).then(made => done(made, program.compiled));
        return {};
      },
      preRun: [() => {
        config.FS.mkdir(DATA_FOLDER);
        for (const [name, bytes] of program.files)
          config.FS.writeFile(DATA_FOLDER + '/' + name, bytes);
      }],
      onAbort(what) { if (!instance.left) fail('The show stopped: ' + what); },
      print(text) {
        console.log(text);
        printed.push(text);
        printed.splice(0, printed.length - PRINTED_LINES_KEPT);
      },
      printErr(text) { console.warn(text); },
    };
    program.starting = KestleProgram(config).then(module => {
      program.starting = null;
      if (instance.left)
        return;
      program.module = module;
      window.Module = module;
      module._kestle_hold_show(status.paused || status.hidden ? 1 : 0);
      status.args = program.startArgs;
      // The address of a seek to the start is written as the show starts again; other seeks' on arrival.
      if (program.startsAgain)
        noteMomentInAddress(0);
      module.callMain(program.startArgs);
    });
    return program.starting;
  }

  // ---- Seeking ----

  let chapterList = null;

  function seekNote(text, fraction) {
    if (text !== null)
      elements.noteText.textContent = text;
    elements.noteBar.style.width = (100 * Math.min(Math.max(fraction, 0), 1)).toFixed(1) + '%';
    elements.note.hidden = false;
  }

  // The picture at the moment goes on the canvas before the show goes on; the page keeps it for tests.
  // The address changes once, here, when the seek lands.
  function arrived(targetMs, at) {
    const seek = status.seek;
    const pixels = new Uint8ClampedArray(program.module.HEAPU8.buffer, at, WIDTH * HEIGHT * 4);
    const canvas = canvasContext();
    canvas.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
    elements.note.hidden = true;
    if (!seek)
      return;
    seek.arrivedAt = performance.now();
    seek.elapsedMs = seek.arrivedAt - seek.askedAt;
    seek.position = program.music.heard();
    seek.audioTime = program.music.context.currentTime;
    if (!seek.fromPart)
      noteMomentInAddress(seek.targetMs);
    window.kestleArrival = canvas.getImageData(0, 0, WIDTH, HEIGHT).data;
    updateMediaSession();
  }

  // The page address carries the moment gone to (none for the start).
  function noteMomentInAddress(ms) {
    const query = new URLSearchParams(location.search);
    query.delete('part');
    if (ms > 0)
      query.set('t', momentText(ms));
    else
      query.delete('t');
    const text = query.toString().replace(/%3A/gi, ':');
    const address = location.pathname + (text ? '?' + text : '') + location.hash;
    if (address !== location.pathname + location.search + location.hash)
      history.replaceState(null, '', address);
  }

  const newSeek = (ms, fromPart) => ({targetMs: ms, askedAt: performance.now(), arrivedAt: null, elapsedMs: null,
                                      position: null, fromPart});

  // Goes to moment ms: a new instance plays there; from the start, the show simply starts again. A seek
  // plays: it lets go of a pause.
  function seekTo(ms) {
    if (!chapterList || !program.compiled || !(status.state === 'running' || status.state === 'ended'))
      return;
    ms = Math.min(Math.max(Math.round(ms), 0), chapterList.endMs - 1);
    status.state = 'running';
    if (status.paused) {
      status.paused = false;
      updateHold();
    }
    program.music.stop();
    program.startsAgain = ms === 0;
    if (ms === 0) {
      status.seek = null;
      elements.note.hidden = true;
      runInstance(program.baseArgs).catch(error => fail(error.message));
    } else {
      status.seek = newSeek(ms, false);
      const chapter = chapterList.chapters[chapterAt(chapterList, ms)];
      seekNote('Going to ' + momentText(ms) + '  ' + chapter.name, 0);
      runInstance(program.baseArgs.concat(['--at', momentText(ms)])).catch(error => fail(error.message));
    }
    updatePlayState();
  }

  // The chapter on show: the scene the program runs, or the one a seek under way goes to.
  function currentChapter() {
    if (status.seek && status.seek.arrivedAt === null)
      return chapterAt(chapterList, status.seek.targetMs);
    const chapter = program.module ? program.module._kestle_show_chapter() : -1;
    return chapter >= 0 ? chapter : chapterAt(chapterList, showMs());
  }

  function seekByChapter(step) {
    if (!chapterList)
      return;
    const index = currentChapter();
    const next = Math.min(Math.max(index + step, 0), chapterList.chapters.length - 1);
    if (next === index && step > 0)
      return;
    seekTo(chapterList.chapters[next].ms);
  }

  // ---- The controls ----

  const controls = {hideAt: 0, dragging: false, hovering: false, previewMs: null, keyboard: false};

  function showMs() {
    if (status.seek && status.seek.arrivedAt === null)
      return status.seek.targetMs;
    return program.module && program.module._kestle_show_ms ? program.module._kestle_show_ms() : 0;
  }

  function showControls() {
    controls.hideAt = performance.now() + CONTROLS_SHOWN_MS;
    elements.controls.classList.add('shown');
    elements.picture.classList.remove('idle');
  }

  // The controls stay while paused, while in use (the pointer on them, a drag, the keys' list, a control
  // reached by the keyboard) and while a seek goes on; otherwise they hide a while after the last move.
  function controlsInUse() {
    const seeking = status.seek && status.seek.arrivedAt === null;
    const focused = elements.controls.contains(document.activeElement) && controls.keyboard;
    return status.paused || status.state === 'ended' || controls.dragging || controls.hovering || seeking ||
           !elements.help.hidden || focused;
  }

  function buildTimeline() {
    elements.track.setAttribute('aria-valuemin', '0');
    elements.track.setAttribute('aria-valuemax', String(Math.floor(chapterList.endMs / 1000)));
    chapterList.chapters.forEach((chapter, i) => {
      const mark = document.createElement('span');
      // A part's first scene has a taller mark.
      mark.className = i > 0 && chapterList.chapters[i - 1].part !== chapter.part ? 'mark part' : 'mark';
      mark.style.left = (100 * chapter.ms / chapterList.endMs) + '%';
      elements.marks.appendChild(mark);
    });
  }

  // The moment under the pointer, or the start of a chapter whose mark is near it; and its chapter.
  function momentUnder(clientX) {
    const box = elements.track.getBoundingClientRect();
    const x = Math.min(Math.max(clientX - box.left, 0), box.width);
    let nearest = null;
    for (const chapter of chapterList.chapters) {
      const distance = Math.abs(chapter.ms / chapterList.endMs * box.width - x);
      if (distance <= MARK_SNAP_PX && (!nearest || distance < nearest.distance))
        nearest = {chapter, distance};
    }
    const ms = nearest ? nearest.chapter.ms
                       : Math.min(Math.round(x / box.width * chapterList.endMs / CLICK_STEP_MS) * CLICK_STEP_MS,
                                  chapterList.endMs - 1);
    return {ms, chapter: chapterList.chapters[chapterAt(chapterList, ms)], x};
  }

  function showTip(under) {
    elements.tip.textContent = clockText(under.ms) + '  ' + under.chapter.name;
    elements.tip.hidden = false;
    const box = elements.track.getBoundingClientRect();
    const width = elements.tip.offsetWidth;
    elements.tip.style.left = Math.min(Math.max(under.x - width / 2, 0), Math.max(box.width - width, 0)) + 'px';
  }

  function updateControls() {
    if (chapterList) {
      const ms = controls.previewMs !== null ? controls.previewMs : showMs();
      const share = (100 * Math.min(ms / chapterList.endMs, 1)) + '%';
      elements.played.style.width = share;
      elements.knob.style.left = share;
      const text = clockText(ms) + ' / ' + clockText(chapterList.endMs);
      if (elements.time.textContent !== text) {
        elements.time.textContent = text;
        elements.track.setAttribute('aria-valuenow', String(Math.floor(ms / 1000)));
        elements.track.setAttribute('aria-valuetext',
                                    clockText(ms) + ' ' + chapterList.chapters[chapterAt(chapterList, ms)].name);
      }
    }
    if (controlsInUse())
      showControls();
    else if (performance.now() > controls.hideAt && elements.controls.classList.contains('shown')) {
      elements.controls.classList.remove('shown');
      elements.tip.hidden = true;
      elements.picture.classList.add('idle');
    }
  }

  function listenToTimeline() {
    const track = elements.track;
    track.addEventListener('pointerenter', event => {
      if (event.pointerType === 'mouse')
        controls.hovering = true;
    });
    track.addEventListener('pointerleave', () => {
      controls.hovering = false;
      if (!controls.dragging)
        elements.tip.hidden = true;
    });
    track.addEventListener('pointerdown', event => {
      if (event.button !== 0)
        return;
      controls.dragging = true;
      track.classList.add('dragging');
      track.setPointerCapture(event.pointerId);
      const under = momentUnder(event.clientX);
      controls.previewMs = under.ms;
      showTip(under);
      event.preventDefault();
    });
    track.addEventListener('pointermove', event => {
      showControls();
      if (!controls.dragging && event.pointerType !== 'mouse')
        return;
      const under = momentUnder(event.clientX);
      if (controls.dragging)
        controls.previewMs = under.ms;
      showTip(under);
    });
    const release = event => {
      if (!controls.dragging)
        return;
      controls.dragging = false;
      track.classList.remove('dragging');
      controls.previewMs = null;
      if (!controls.hovering)
        elements.tip.hidden = true;
      if (event.type === 'pointerup')
        seekTo(momentUnder(event.clientX).ms);
    };
    track.addEventListener('pointerup', release);
    track.addEventListener('pointercancel', release);
    // The arrow keys on the timeline go back and on; Page Up and Down, Home go everywhere (below).
    track.addEventListener('keydown', event => {
      if (event.repeat || (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight'))
        return;
      event.preventDefault();
      seekTo(showMs() + (event.key === 'ArrowRight' ? ARROW_STEP_MS : -ARROW_STEP_MS));
    });
  }

  function openHelp(open) {
    elements.help.hidden = !open;
    elements.helpButton.setAttribute('aria-expanded', String(open));
    if (open)
      elements.helpClose.focus();
    else if (elements.help.contains(document.activeElement) || document.activeElement === document.body)
      elements.helpButton.focus();
  }

  // The picture: a click pauses and plays, a double click goes full screen (and undoes its first click's
  // pause); a tap shows the controls, and once they are shown pauses and plays.
  function listenToPicture() {
    let pointerType = 'mouse';
    let controlsWereShown = false;
    elements.picture.addEventListener('pointerdown', event => {
      pointerType = event.pointerType;
      controlsWereShown = elements.controls.classList.contains('shown');
    }, true);
    elements.screen.addEventListener('click', event => {
      controls.keyboard = false;
      if (pointerType === 'mouse') {
        if (event.detail <= 1)
          togglePlay();
      } else if (controlsWereShown) {
        togglePlay();
      }
      showControls();
    });
    elements.screen.addEventListener('dblclick', () => {
      if (pointerType !== 'mouse')
        return;
      toggleFullscreen();
      togglePlay();
    });
    elements.controls.addEventListener('pointerenter', event => {
      if (event.pointerType === 'mouse')
        controls.hovering = true;
    });
    elements.controls.addEventListener('pointerleave', () => { controls.hovering = false; });
    elements.controls.addEventListener('pointerdown', () => { controls.keyboard = false; showControls(); });
    elements.controls.addEventListener('focusin', () => showControls());
    addEventListener('pointermove', event => {
      if (event.pointerType === 'mouse')
        showControls();
    });
  }

  function listenToButtons() {
    elements.play.addEventListener('click', togglePlay);
    elements.mute.addEventListener('click', toggleMute);
    elements.volume.addEventListener('input', () => {
      sound.volume = Number(elements.volume.value);
      sound.muted = sound.volume === 0;
      updateSound();
    });
    elements.fullscreen.addEventListener('click', toggleFullscreen);
    elements.fullscreen.hidden = !document.fullscreenEnabled;
    elements.helpButton.addEventListener('click', () => openHelp(elements.help.hidden));
    elements.helpClose.addEventListener('click', () => openHelp(false));
  }

  // Keys anywhere on the page. A held key acts once: its repeats are ignored (a held Page Down would
  // otherwise start a program instance on every repeat).
  function listenForKeys() {
    addEventListener('keydown', event => {
      if (event.ctrlKey || event.metaKey || event.altKey)
        return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      controls.keyboard = true;
      showControls();
      const seekKey = key === 'PageDown' || key === 'PageUp' || key === 'Home';
      // Space and Enter press a button themselves.
      if (key === ' ' && event.target instanceof HTMLButtonElement)
        return;
      if (seekKey || key === ' ')
        event.preventDefault();
      if (event.repeat)
        return;
      if (key === ' ') {
        togglePlay();
      } else if (key === 'p') {
        setPaused(true);
      } else if (key === 'r') {
        setPaused(false);
      } else if (key === 'f') {
        toggleFullscreen();
      } else if (key === 'm') {
        toggleMute();
      } else if (key === '?') {
        openHelp(elements.help.hidden);
      } else if (key === 'Escape' && !elements.help.hidden) {
        openHelp(false);
      } else if (key === 'Home') {
        seekTo(0);
      } else if (seekKey) {
        seekByChapter(key === 'PageDown' ? 1 : -1);
      }
    });
    document.addEventListener('visibilitychange', () => {
      status.hidden = document.visibilityState === 'hidden';
      updateHold();
    });
  }

  // ---- The system's media controls (media keys, the lock screen, the browser's media hub) ----

  const mediaSession = {keepAlive: null};

  // A browser shows its media controls for a page that plays through a media element: a silent one plays
  // beside the audio worklet while the show plays.
  function silentLoop() {
    const rate = 8000;
    const bytes = new Uint8Array(44 + rate);
    const view = new DataView(bytes.buffer);
    const text = (at, value) => { for (let i = 0; i < value.length; ++i) bytes[at + i] = value.charCodeAt(i); };
    text(0, 'RIFF'); view.setUint32(4, 36 + rate, true); text(8, 'WAVEfmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate, true); view.setUint16(32, 1, true);
    view.setUint16(34, 8, true); text(36, 'data'); view.setUint32(40, rate, true);
    bytes.fill(128, 44);
    const audio = new Audio(URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'})));
    audio.loop = true;
    return audio;
  }

  function startMediaSession() {
    if (!('mediaSession' in navigator))
      return;
    const session = navigator.mediaSession;
    session.metadata = new MediaMetadata({
      title: TITLE,
      artwork: [{src: 'icons/product.png', sizes: '485x360', type: 'image/png'},
                {src: 'icons/icon-512.png', sizes: '512x512', type: 'image/png'}],
    });
    const actions = {
      play: () => (status.state === 'ended' ? seekTo(0) : setPaused(false)),
      pause: () => setPaused(true),
      nexttrack: () => seekByChapter(1),
      previoustrack: () => seekByChapter(-1),
      seekto: details => seekTo(details.seekTime * 1000),
    };
    for (const [action, handler] of Object.entries(actions)) {
      try {
        session.setActionHandler(action, handler);
      } catch (error) {
        // An action this browser does not know.
      }
    }
    mediaSession.keepAlive = silentLoop();
    mediaSession.keepAlive.play().catch(() => {});
  }

  function updateMediaSession() {
    if (!('mediaSession' in navigator) || !chapterList)
      return;
    const session = navigator.mediaSession;
    session.playbackState = status.paused || status.state === 'ended' ? 'paused' : 'playing';
    // The system moves the position on by itself while the state is "playing".
    if (session.setPositionState) {
      try {
        session.setPositionState({duration: chapterList.endMs / 1000, playbackRate: 1,
                                  position: Math.min(showMs(), chapterList.endMs) / 1000});
      } catch (error) {
        // A browser that takes no position.
      }
    }
  }

  // ---- An installable page that plays offline ----
  // The service worker keeps the whole bundle of one version. A new version is taken only before the
  // show starts: the page then reloads whole from it, so that nothing of two versions ever plays together.

  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext)
      return;
    navigator.serviceWorker.register('kestle-sw.js').then(registration => {
      const takeOver = worker => {
        if (status.state !== 'start' || !navigator.serviceWorker.controller)
          return;
        status.state = 'updating';
        elements.start.disabled = true;
        worker.addEventListener('statechange', () => { if (worker.state === 'activated') location.reload(); });
        worker.postMessage('take-over');
      };
      const offer = worker => {
        if (!worker)
          return;
        if (worker.state === 'installed')
          takeOver(worker);
        else
          worker.addEventListener('statechange', () => { if (worker.state === 'installed') takeOver(worker); });
      };
      offer(registration.waiting || registration.installing);
      registration.addEventListener('updatefound', () => offer(registration.installing));
      // Browsers look for a new version on each visit by themselves, but may leave it for a while.
      registration.update().catch(() => {});
    }).catch(() => {});
  }

  // ---- Starting ----

  // The arguments of the program's main: the viewer's choices on the start screen.
  function chosenArgs() {
    return elements.gentle.checked ? ['--gentle'] : [];
  }

  function startProgram(music, files, compiled) {
    program.music = music;
    program.files = files;
    program.compiled = compiled;
    program.baseArgs = chosenArgs();
    chapterList = parseChapters(new Map(files).get(CHAPTER_FILE));
    const args = program.baseArgs.slice();
    const startMs = chapterList ? parseMoment(options.get('t')) : null;
    const part = Number(options.get('part'));
    // A part starts where the whole show has it, so that the timeline reads the show's time.
    const partMs = chapterList && part >= 1 && part <= 4 ? chapterList.partStarts.get(part) : undefined;
    if (startMs !== null && startMs > 0) {
      status.seek = newSeek(Math.min(startMs, chapterList.endMs - 1), false);
      args.push('--at', momentText(status.seek.targetMs));
    } else if (partMs > 0) {
      status.seek = newSeek(partMs, true);
      args.push('--at', momentText(partMs));
    } else if (part >= 2 && part <= 4) {
      args.push('--part', String(part));
    }

    status.state = 'running';
    elements.startScreen.hidden = true;
    elements.player.hidden = false;
    if (chapterList) {
      buildTimeline();
      listenToTimeline();
    } else {
      elements.track.hidden = true;
    }
    updateSound();
    updatePlayState();
    fitCanvas();
    addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    listenToPicture();
    listenToButtons();
    listenForKeys();
    startMediaSession();
    presentFrames();
    showControls();
    return runInstance(args);
  }

  // Statistics for people and tests, and seeking for scripts.
  window.kestle = {
    status,
    frames: () => (program.module ? program.module._kestle_show_frames() : 0),
    showMs: () => (program.module ? showMs() : 0),
    busyMs: () => (program.module ? program.module._kestle_show_busy_ms() : 0),
    position: () => (program.music ? program.music.heard() : -1),
    audioMs: () => (program.music ? 1000 * heardFrame(program.music.context) / program.music.context.sampleRate : -1),
    chapters: () => chapterList,
    seek: ms => seekTo(ms),
    chosenArgs,
  };

  keepOffline();
  const missing = missingFeature();
  if (missing) {
    fail(missing);
    return;
  }
  // Gentle mode is on from the start for a viewer whose system asks for less motion.
  elements.gentle.checked = matchMedia('(prefers-reduced-motion: reduce)').matches;
  if (matchMedia('(pointer: coarse)').matches)
    elements.prompt.textContent = 'Tap to start';
  const data = Promise.all(DATA_FILES.map(download));
  data.catch(error => fail(error.message));

  elements.start.addEventListener('click', () => {
    if (status.state !== 'start')
      return;
    status.state = 'loading';
    elements.start.disabled = true;
    elements.prompt.textContent = 'Loading\u2026';
    Promise.all([startMusic(), data, compileProgram(), loadProgramScript()])
      .then(([music, files, compiled]) => startProgram(music, files, compiled))
      .catch(error => fail(error.message));
  });
})();
