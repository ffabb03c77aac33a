/**
 * Reading finished frames back from the WebGL drawing buffer without stalling the page:
 * `readPixels` copies into a pixel-pack buffer and a fence marks when the GPU is done, so
 * the next frame is drawn while this one is still on its way (on a software rasterizer, a
 * plain `readPixels` instead; see `ReadbackMode`). What comes back is turned
 * into what a 2D canvas's `getImageData` gives for the same picture: rows top to bottom,
 * straight (not premultiplied) alpha, optionally laid over a painted background first.
 */

/** How often a pending read-back asks whether its fence has passed. */
const POLL_MS = 1;

export const READBACK_DISPOSED = "leitura de quadro interrompida";

/** GL handles the reader needs; `bindDefaultFramebuffer` keeps the renderer's own state cache right. */
export interface ReadbackTarget {
  gl: WebGL2RenderingContext;
  bindDefaultFramebuffer(): void;
}

/**
 * "buffer": through a pixel-pack buffer and a fence, so a GPU copies while the page goes on.
 * "direct": `readPixels` into the page's memory at once. A software rasterizer gains nothing
 * from the buffer (the call waits for the frame either way) and copies into it through a
 * shader of its own: measured with Mesa's llvmpipe, that costs about 0.3 s of CPU per 1080p
 * frame, against a few milliseconds for the direct copy. Where the renderer does not say
 * what it is (WebKitGTK hides it), a buffered copy that holds the page up is taken as the sign.
 */
export type ReadbackMode = "buffer" | "direct";

let forcedMode: ReadbackMode | null = null;

/** The mode of the last reader made (the headless run logs it). */
export let lastReadbackMode: ReadbackMode | null = null;

/** Fixes the mode for tests; null goes back to choosing by the renderer. */
export function setReadbackMode(mode: ReadbackMode | null) {
  forcedMode = mode;
}

const SOFTWARE_RENDERERS = /llvmpipe|softpipe|swiftshader|software/i;
/** A buffered copy that takes longer than this to start has waited for the frame to be drawn. */
const BLOCKING_START_MS = 4;
/** Blocking starts in a row after which the reader copies directly. */
const BLOCKING_STARTS = 2;
/**
 * Frame buffers kept for reuse once their writer hands them back. A fresh 1080p buffer costs
 * the page about 20 ms (the engine zeroes it, and every page of it faults in on first use).
 */
const SPARE_BUFFERS = 4;

/** The mode for this context: "direct" on a software rasterizer that says what it is. */
export function readbackModeFor(gl: WebGL2RenderingContext): ReadbackMode {
  if (forcedMode) return forcedMode;
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
  return SOFTWARE_RENDERERS.test(renderer) ? "direct" : "buffer";
}

export interface PixelReadback {
  readonly mode: ReadbackMode;
  /**
   * Copies the drawing buffer as it is now (or starts to). Resolves with its raw bytes: rows
   * bottom to top, premultiplied alpha, in a buffer nobody else holds (new, or one handed back).
   */
  read(): Promise<Uint8Array>;
  /** Hands a buffer `read` gave back once nothing reads it any more; later reads may reuse it. */
  release(frame: Uint8Array): void;
  /** Deletes the buffers; reads still waiting reject. */
  dispose(): void;
}

export function createPixelReadback(
  target: ReadbackTarget,
  width: number,
  height: number,
): PixelReadback {
  const { gl } = target;
  let mode = readbackModeFor(gl);
  lastReadbackMode = mode;
  let blockingStarts = 0;
  const size = width * height * 4;
  const free: WebGLBuffer[] = [];
  const all: WebGLBuffer[] = [];
  let disposed = false;
  const spare: Uint8Array[] = [];
  const output = () => spare.pop() ?? new Uint8Array(size);

  const takeBuffer = () => {
    const reused = free.pop();
    if (reused) return reused;
    const buffer = gl.createBuffer();
    if (!buffer) throw new Error("sem memória para ler o quadro");
    gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
    gl.bufferData(gl.PIXEL_PACK_BUFFER, size, gl.STREAM_READ);
    all.push(buffer);
    return buffer;
  };

  return {
    get mode() {
      return mode;
    },
    read() {
      if (disposed) return Promise.reject(new Error(READBACK_DISPOSED));
      if (mode === "direct") {
        target.bindDefaultFramebuffer();
        const out = output();
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, out);
        return Promise.resolve(out);
      }
      const buffer = takeBuffer();
      const start = performance.now();
      target.bindDefaultFramebuffer();
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
      gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, 0);
      gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
      const sync = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
      if (!forcedMode) {
        blockingStarts = performance.now() - start > BLOCKING_START_MS ? blockingStarts + 1 : 0;
        if (blockingStarts >= BLOCKING_STARTS) mode = lastReadbackMode = "direct";
      }
      return new Promise<Uint8Array>((resolve, reject) => {
        const poll = () => {
          if (disposed) {
            if (sync) gl.deleteSync(sync);
            reject(new Error(READBACK_DISPOSED));
            return;
          }
          const status = sync ? gl.clientWaitSync(sync, 0, 0) : gl.ALREADY_SIGNALED;
          if (status === gl.TIMEOUT_EXPIRED) {
            setTimeout(poll, POLL_MS);
            return;
          }
          if (sync) gl.deleteSync(sync);
          if (status === gl.WAIT_FAILED) {
            free.push(buffer);
            reject(new Error("a GPU não terminou o quadro"));
            return;
          }
          const out = output();
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, buffer);
          gl.getBufferSubData(gl.PIXEL_PACK_BUFFER, 0, out);
          gl.bindBuffer(gl.PIXEL_PACK_BUFFER, null);
          free.push(buffer);
          resolve(out);
        };
        // A fence can only pass between tasks, so the first look is in the next one.
        setTimeout(poll, 0);
      });
    },
    release(frame) {
      const whole = frame.byteOffset === 0 && frame.buffer.byteLength === size;
      if (disposed || !whole || spare.length >= SPARE_BUFFERS || spare.includes(frame)) return;
      spare.push(frame);
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      spare.length = 0;
      for (const buffer of all) gl.deleteBuffer(buffer);
      all.length = 0;
      free.length = 0;
    },
  };
}

/**
 * The straight value a 2D canvas reports for a premultiplied channel `c` at alpha `a`, as
 * its raster code computes it: both scaled to 0…1 in single precision, divided, then
 * rounded half to even back to 0…255. Indexed by `a << 8 | c`.
 */
const UNPREMULTIPLY = (() => {
  const table = new Uint8Array(256 * 256);
  const f = Math.fround;
  for (let a = 1; a < 256; a++) {
    const scale = f(1 / f(a / 255));
    for (let c = 0; c < 256; c++) {
      const v = Math.min(Math.max(0, f(f(c / 255) * scale)), 1);
      table[(a << 8) | c] = roundHalfEven(f(v * 255));
    }
  }
  return table;
})();

function roundHalfEven(x: number): number {
  const floor = Math.floor(x);
  const rest = x - floor;
  if (rest > 0.5) return floor + 1;
  if (rest < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

/** round(x / 255) for 0 ≤ x ≤ 255 · 255, without a division. */
function div255(x: number): number {
  const y = x + 128;
  return (y + (y >> 8)) >> 8;
}

/**
 * Turns a raw read-back in place into straight RGBA rows top to bottom, laid over
 * `background` (premultiplied RGBA rows top to bottom, the same size) when there is one.
 * Without a background the bytes are those a 2D canvas gives; over one, a pixel the frame
 * only partly covers may differ from a 2D canvas's composite by 1, as this blends with exact
 * rounding and the canvas with its own (a GPU's blend in the browsers tested).
 */
export function finishFrame(
  pixels: Uint8Array,
  width: number,
  height: number,
  background: Uint8Array | null,
): Uint8Array {
  flipRows(pixels, width, height);
  const words = new Uint32Array(pixels.buffer, pixels.byteOffset, width * height);
  const under = background
    ? new Uint32Array(background.buffer, background.byteOffset, width * height)
    : null;
  for (let i = 0; i < words.length; i++) {
    const word = words[i];
    // Little-endian: the alpha byte is the word's top byte.
    const a = word >>> 24;
    if (a === 255) continue;
    if (under) {
      if (word === 0) {
        words[i] = under[i];
      } else {
        const j = i * 4;
        const keep = 255 - a;
        const b = background!;
        // A colour brighter than its alpha allows (additive light) saturates, as on a canvas.
        pixels[j] = Math.min(255, pixels[j] + div255(b[j] * keep));
        pixels[j + 1] = Math.min(255, pixels[j + 1] + div255(b[j + 1] * keep));
        pixels[j + 2] = Math.min(255, pixels[j + 2] + div255(b[j + 2] * keep));
        pixels[j + 3] = a + div255(b[j + 3] * keep);
      }
    }
    unpremultiplyPixel(pixels, words, i);
  }
  return pixels;
}

function unpremultiplyPixel(pixels: Uint8Array, words: Uint32Array, i: number) {
  const j = i * 4;
  const a = pixels[j + 3];
  if (a === 255) return;
  if (a === 0) {
    words[i] = 0;
    return;
  }
  const row = a << 8;
  pixels[j] = UNPREMULTIPLY[row | pixels[j]];
  pixels[j + 1] = UNPREMULTIPLY[row | pixels[j + 1]];
  pixels[j + 2] = UNPREMULTIPLY[row | pixels[j + 2]];
}

/** Swaps the rows top for bottom in place. */
export function flipRows(pixels: Uint8Array, width: number, height: number) {
  const stride = width * 4;
  const spare = new Uint8Array(stride);
  for (let top = 0, bottom = (height - 1) * stride; top < bottom; top += stride, bottom -= stride) {
    spare.set(pixels.subarray(top, top + stride));
    pixels.copyWithin(top, bottom, bottom + stride);
    pixels.set(spare, bottom);
  }
}

/** Straight RGBA (as `getImageData` gives it) to premultiplied, in a new buffer. */
export function premultiplied(straight: Uint8ClampedArray | Uint8Array): Uint8Array {
  const out = new Uint8Array(straight.length);
  for (let j = 0; j < straight.length; j += 4) {
    const a = straight[j + 3];
    out[j + 3] = a;
    if (a === 255) {
      out[j] = straight[j];
      out[j + 1] = straight[j + 1];
      out[j + 2] = straight[j + 2];
    } else if (a > 0) {
      out[j] = div255(straight[j] * a);
      out[j + 1] = div255(straight[j + 1] * a);
      out[j + 2] = div255(straight[j + 2] * a);
    }
  }
  return out;
}
