// The show's music in the audio worklet: libopenmpt (as chiptune3 ships it, built for a worklet) plays
// the module the show chose, and each change of order or row is reported with the sample frame at which
// it starts, so that the page can tell which row is being heard by the audio clock. After a seek the
// module starts part-way: at an order and row, with the part of the row already played skipped.
import libopenmptFactory from './libopenmpt.worklet.js'

let lib = null
const libraryReady = libopenmptFactory().then(loaded => { lib = loaded })

// Writes a C string on libopenmpt's stack; the caller restores the stack.
function stackString(text) {
  const at = lib.stackAlloc(text.length + 1)
  for (let i = 0; i < text.length; ++i)
    lib.HEAPU8[at + i] = text.charCodeAt(i)
  lib.HEAPU8[at + text.length] = 0
  return at
}

function setControl(module, name, value) {
  const stack = lib.stackSave()
  lib._openmpt_module_ctl_set(module, stackString(name), stackString(value))
  lib.stackRestore(stack)
}

class KestleMusic extends AudioWorkletProcessor {
  constructor() {
    super()
    this.files = new Map()  // module id: the file's bytes
    this.module = 0         // the playing libopenmpt module
    this.paused = false     // kept when a module starts: a paused player stays paused
    this.generation = 0     // of the last play or stop, sent with every report
    this.reported = -2      // order * 65536 + row last reported, -1 for nothing playing
    this.left = 0
    this.right = 0
    this.frames = 0         // room in the two channel buffers
    this.waiting = []       // messages that came before the library
    this.port.onmessage = event => {
      if (lib) this.receive(event.data)
      else this.waiting.push(event.data)
    }
    libraryReady.then(() => {
      for (const message of this.waiting) this.receive(message)
      this.waiting = []
      this.port.postMessage({cmd: 'ready', rate: sampleRate})
    }, error => this.port.postMessage({cmd: 'failed', text: String(error)}))
  }

  receive(message) {
    switch (message.cmd) {
      case 'load': this.files.set(message.id, message.bytes); break
      case 'free': this.files.delete(message.id); break
      case 'play':
        this.generation = message.generation
        this.play(message.id, message.loop, message.from)
        break
      case 'stop': this.generation = message.generation; this.stop(); this.reported = -1; break
      case 'pause': this.paused = message.paused; break
    }
  }

  // from: {order, row, skipMs} to start part-way, or nothing for the module's start.
  play(id, loop, from) {
    this.stop()
    const bytes = this.files.get(id)
    if (!bytes) return
    const file = lib._malloc(bytes.length)
    lib.HEAPU8.set(bytes, file)
    this.module = lib._openmpt_module_create_from_memory(file, bytes.length, 0, 0, 0)
    lib._free(file)
    if (!this.module) {
      this.port.postMessage({cmd: 'failed', text: 'a module the player cannot read'})
      return
    }
    setControl(this.module, 'dither', '0')
    setControl(this.module, 'play.at_end', 'stop')
    lib._openmpt_module_set_repeat_count(this.module, loop ? -1 : 0)
    this.reported = 0  // the page reports the start itself
    if (from) {
      lib._openmpt_module_set_position_order_row(this.module, from.order, from.row)
      this.skip(Math.round(from.skipMs * sampleRate / 1000))
      this.reported = from.order * 65536 + from.row
    }
  }

  // Makes and drops `frames` frames.
  skip(frames) {
    this.ensureBuffers(128)
    while (frames > 0 && this.module) {
      const count = Math.min(frames, 128)
      if (lib._openmpt_module_read_float_stereo(this.module, sampleRate, count, this.left, this.right) < count)
        this.stop()
      frames -= count
    }
  }

  stop() {
    if (!this.module) return
    lib._openmpt_module_destroy(this.module)
    this.module = 0
  }

  ensureBuffers(frames) {
    if (frames <= this.frames) return
    if (this.left) { lib._free(this.left); lib._free(this.right) }
    this.left = lib._malloc(4 * frames)
    this.right = lib._malloc(4 * frames)
    this.frames = frames
  }

  report(frame, position) {
    if (position === this.reported) return
    this.reported = position
    this.port.postMessage({cmd: 'position', frame, position, generation: this.generation})
  }

  process(inputs, outputs) {
    if (!this.module || this.paused) return true
    const [left, right] = outputs[0]
    this.ensureBuffers(left.length)
    const order = lib._openmpt_module_get_current_order(this.module)
    const row = lib._openmpt_module_get_current_row(this.module)
    this.report(currentFrame, order * 65536 + row)
    const made = lib._openmpt_module_read_float_stereo(this.module, sampleRate, left.length, this.left, this.right)
    left.set(lib.HEAPF32.subarray(this.left / 4, this.left / 4 + made))
    right.set(lib.HEAPF32.subarray(this.right / 4, this.right / 4 + made))
    if (made < left.length) {  // the end of a module that does not loop
      this.stop()
      this.report(currentFrame + made, -1)
    }
    return true
  }
}

registerProcessor('kestle-music', KestleMusic)
