// The page around the show: the start screen, the data download, the audio worklet that plays the
// music, the canvas the show is presented on, the timeline and the keys. The program (kestle.js,
// kestle.wasm) reaches the page through `Module.kestlePage`.
//
// Page options: ?t=MM:SS starts at that moment of the show (after the click to start), ?part=N at part N
// (1-4), ?mute plays without sound, ?aspect=4:3 shows the pixels in the 4:3 shape of the screens of the
// day. The address carries the moment a seek went to, so that it opens the show there again.
//
// Seeking: each seek runs a new instance of the program with --at, from the same compiled module and the
// same data; the instance that played before is left where it waits and never woken again.
'use strict';

(function () {
  const WIDTH = 320;
  const HEIGHT = 200;
  const DATA_FOLDER = '/data';
  // Every file the show opens, in the order it needs them, then the lists it seeks with.
  const DATA_FILES = ['SYSTEM.VFN', 'tavrik.fli', 'MIXOLOG.MTM', 'kestle.000', 'kestle.001', 'THINGS.S3M',
                      'kestle.002', 'NAX.S3M', 'kestle.003', 'ZT-KEL.S3M', 'chapters-windowed.csv', 'song-rows.csv'];
  const CHAPTER_FILE = 'chapters-windowed.csv';
  // How much taller than wide a pixel is shown in the 4:3 shape (320 x 200 on a 4:3 screen).
  const CRT_PIXEL_HEIGHT = 1.2;
  // The timeline stays this long after the pointer or a key last moved.
  const TIMELINE_SHOWN_MS = 2500;
  // A click this close to a chapter's mark (CSS pixels) goes to the chapter's start.
  const MARK_SNAP_PX = 6;
  // A click elsewhere goes to the moment under it, to a tenth of a second.
  const CLICK_STEP_MS = 100;
  // Room kept under the canvas for the timeline when the canvas is fitted to the window.
  const TIMELINE_ROOM_PX = 44;

  const options = new URLSearchParams(location.search);
  const elements = {
    start: document.getElementById('start'),
    player: document.getElementById('player'),
    screen: document.getElementById('screen'),
    message: document.getElementById('message'),
    stage: document.getElementById('stage'),
    note: document.getElementById('seek-note'),
    noteText: document.getElementById('seek-note-text'),
    noteBar: document.getElementById('seek-note-bar'),
    timeline: document.getElementById('timeline'),
    track: document.getElementById('track'),
    played: document.getElementById('played'),
    marks: document.getElementById('marks'),
    tip: document.getElementById('tip'),
    time: document.getElementById('time'),
  };

  // What the page is doing, for people and tests: start, loading, running, ended or failed; and the
  // last seek: where it went, when it was asked for and when its first picture was on the canvas.
  const status = {state: 'start', paused: false, hidden: false, seek: null};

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

  // The chapter list the program seeks with: the scenes with their starts, and the show's end.
  function parseChapters(bytes) {
    const list = {chapters: [], endMs: 0};
    for (const line of new TextDecoder().decode(bytes).split('\n')) {
      const fields = line.split(',');
      if (fields[0] === 'scene' && fields.length >= 4)
        list.chapters.push({ms: Number(fields[1]), part: Number(fields[2]), name: fields.slice(3).join(',')});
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

  function fitCanvas() {
    const pixelHeight = options.get('aspect') === '4:3' ? CRT_PIXEL_HEIGHT : 1;
    const room = document.fullscreenElement ? 0 : TIMELINE_ROOM_PX;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth / WIDTH, (innerHeight - room) / (HEIGHT * pixelHeight))));
    elements.screen.style.width = WIDTH * scale + 'px';
    elements.screen.style.height = Math.round(HEIGHT * pixelHeight * scale) + 'px';
    elements.timeline.style.width = WIDTH * scale + 'px';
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
      updateTimeline();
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

  function updateHold(music) {
    const held = status.paused || status.hidden;
    if (program.module)
      program.module._kestle_hold_show(held ? 1 : 0);
    if (held)
      music.context.suspend();
    else
      music.context.resume();
    const instance = program.instance;
    if (!held && instance && instance.releaseWaiting) {
      const wakeUp = instance.releaseWaiting;
      instance.releaseWaiting = null;
      wakeUp();
    }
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

  // The instance on show: `module` is its Module, `instance` what the page keeps of it.
  const program = {module: null, instance: null, compiled: null, music: null, files: null, baseArgs: []};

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

  // Runs a new instance of the program with `args`, writing the data into its file system.
  function runInstance(args) {
    leaveInstance();
    const instance = {left: false, releaseWaiting: null};
    const wake = wakeUp => () => { if (!instance.left) wakeUp(); };
    program.instance = instance;
    const page = {
      music: program.music,
      sleep(ms, wakeUp) { setTimeout(wake(wakeUp), ms); },
      yieldTurn(wakeUp) { turnWaiting.push(wake(wakeUp)); turns.port2.postMessage(0); },
      whenReleased(wakeUp) { instance.releaseWaiting = wake(wakeUp); },
      message(title, text) { say(title + ': ' + text); },
      ended() { if (!instance.left) status.state = 'ended'; },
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
    return KestleProgram(config).then(module => {
      if (instance.left)
        return;
      program.module = module;
      window.Module = module;
      module._kestle_hold_show(status.paused || status.hidden ? 1 : 0);
      module.callMain(args);
    });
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
    window.kestleArrival = canvas.getImageData(0, 0, WIDTH, HEIGHT).data;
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
    history.replaceState(null, '', location.pathname + (text ? '?' + text : '') + location.hash);
  }

  // Goes to moment ms: a new instance plays there; from the start, the show simply starts again.
  function seekTo(ms) {
    if (!chapterList || !program.compiled || !(status.state === 'running' || status.state === 'ended'))
      return;
    ms = Math.min(Math.max(Math.round(ms), 0), chapterList.endMs - 1);
    status.state = 'running';
    noteMomentInAddress(ms);
    program.music.stop();
    if (ms === 0) {
      status.seek = null;
      elements.note.hidden = true;
      runInstance(program.baseArgs).catch(error => fail(error.message));
      return;
    }
    status.seek = {targetMs: ms, askedAt: performance.now(), arrivedAt: null, elapsedMs: null, position: null};
    const chapter = chapterList.chapters[chapterAt(chapterList, ms)];
    seekNote('Going to ' + momentText(ms) + '  ' + chapter.name, 0);
    runInstance(program.baseArgs.concat(['--at', momentText(ms)])).catch(error => fail(error.message));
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

  // ---- The timeline ----

  const timeline = {hideAt: 0, dragging: false, hovering: false, previewMs: null};

  function showMs() {
    if (status.seek && status.seek.arrivedAt === null)
      return status.seek.targetMs;
    return program.module && program.module._kestle_show_ms ? program.module._kestle_show_ms() : 0;
  }

  function showTimeline() {
    timeline.hideAt = performance.now() + TIMELINE_SHOWN_MS;
    elements.timeline.classList.add('shown');
  }

  function buildTimeline() {
    elements.timeline.hidden = false;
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

  function updateTimeline() {
    if (!chapterList)
      return;
    const ms = timeline.previewMs !== null ? timeline.previewMs : showMs();
    elements.played.style.width = (100 * Math.min(ms / chapterList.endMs, 1)) + '%';
    const text = clockText(ms) + ' / ' + clockText(chapterList.endMs);
    if (elements.time.textContent !== text) {
      elements.time.textContent = text;
      elements.track.setAttribute('aria-valuenow', String(Math.floor(ms / 1000)));
      elements.track.setAttribute('aria-valuetext', clockText(ms) + ' ' + chapterList.chapters[chapterAt(chapterList, ms)].name);
    }
    const seeking = status.seek && status.seek.arrivedAt === null;
    if (!timeline.dragging && !timeline.hovering && !seeking && performance.now() > timeline.hideAt)
      elements.timeline.classList.remove('shown');
  }

  function listenToTimeline() {
    const track = elements.track;
    track.addEventListener('pointerenter', () => { timeline.hovering = true; showTimeline(); });
    track.addEventListener('pointerleave', () => {
      timeline.hovering = false;
      if (!timeline.dragging)
        elements.tip.hidden = true;
    });
    track.addEventListener('pointerdown', event => {
      if (event.button !== 0)
        return;
      timeline.dragging = true;
      track.setPointerCapture(event.pointerId);
      const under = momentUnder(event.clientX);
      timeline.previewMs = under.ms;
      showTip(under);
      event.preventDefault();
    });
    track.addEventListener('pointermove', event => {
      showTimeline();
      const under = momentUnder(event.clientX);
      if (timeline.dragging)
        timeline.previewMs = under.ms;
      showTip(under);
    });
    const release = event => {
      if (!timeline.dragging)
        return;
      timeline.dragging = false;
      timeline.previewMs = null;
      if (!timeline.hovering)
        elements.tip.hidden = true;
      if (event.type === 'pointerup')
        seekTo(momentUnder(event.clientX).ms);
    };
    track.addEventListener('pointerup', release);
    track.addEventListener('pointercancel', release);
    addEventListener('pointermove', showTimeline);
  }

  function listenForKeys(music) {
    addEventListener('keydown', event => {
      const key = event.key.toLowerCase();
      showTimeline();
      if (key === 'p' && !status.paused) {
        status.paused = true;
        updateHold(music);
      } else if (key === 'r' && status.paused) {
        status.paused = false;
        updateHold(music);
      } else if (key === 'f') {
        toggleFullscreen();
      } else if (key === 'pagedown' || key === 'pageup' || key === 'home') {
        event.preventDefault();
        if (key === 'home')
          seekTo(0);
        else
          seekByChapter(key === 'pagedown' ? 1 : -1);
      }
    });
    elements.screen.addEventListener('dblclick', toggleFullscreen);
    document.addEventListener('visibilitychange', () => {
      status.hidden = document.visibilityState === 'hidden';
      updateHold(music);
    });
  }

  function startProgram(music, files, compiled) {
    const part = Number(options.get('part'));
    const args = [];
    if (options.has('mute'))
      args.push('--mute');
    program.music = music;
    program.files = files;
    program.compiled = compiled;
    program.baseArgs = args.slice();
    chapterList = parseChapters(new Map(files).get(CHAPTER_FILE));
    const startMs = chapterList ? parseMoment(options.get('t')) : null;
    if (startMs !== null && startMs > 0) {
      noteMomentInAddress(Math.min(startMs, chapterList.endMs - 1));
      status.seek = {targetMs: Math.min(startMs, chapterList.endMs - 1), askedAt: performance.now(), arrivedAt: null,
                     elapsedMs: null, position: null};
      args.push('--at', momentText(status.seek.targetMs));
    } else if (part >= 1 && part <= 4) {
      args.push('--part', String(part));
    }

    status.state = 'running';
    elements.start.hidden = true;
    elements.player.hidden = false;
    if (chapterList) {
      buildTimeline();
      listenToTimeline();
    }
    fitCanvas();
    addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    listenForKeys(music);
    presentFrames();
    return runInstance(args);
  }

  // Statistics for people and tests, and seeking for scripts.
  window.kestle = {
    status,
    frames: () => (program.module ? program.module._kestle_show_frames() : 0),
    showMs: () => (program.module ? showMs() : 0),
    busyMs: () => (program.module ? program.module._kestle_show_busy_ms() : 0),
    position: () => (program.music ? program.music.heard() : -1),
    chapters: () => chapterList,
    seek: ms => seekTo(ms),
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
    Promise.all([startMusic(), data, compileProgram(), loadProgramScript()])
      .then(([music, files, compiled]) => startProgram(music, files, compiled))
      .catch(error => fail(error.message));
  });
})();
