import {
  CanvasTexture,
  DataTexture,
  GLSL3,
  Mesh,
  NoBlending,
  OrthographicCamera,
  PlaneGeometry,
  RawShaderMaterial,
  RedFormat,
  SRGBColorSpace,
  WebGLRenderTarget,
  type WebGLRenderer,
} from "three";

/**
 * Where an exported frame is drawn: a multisampled target of the frame's size instead of the
 * canvas's drawing buffer, with the same four samples per pixel. The target is marked as the
 * renderer's output (as a headset's is), so every material is compiled and drawn exactly as for
 * the canvas: tone mapped and encoded to sRGB by its own shader, blended in the same encoded
 * values, into plain 8-bit storage.
 *
 * A finishing pass then turns the resolved frame into the bytes a writer wants, on the GPU
 * instead of the page's thread: rows top to bottom, the painted background laid under the
 * frame, and alpha straightened exactly as a 2D canvas's `getImageData` straightens it. Reading
 * the output back is then a plain copy.
 */
export interface ExportTarget {
  /** Makes the next render of the scene draw into the target. */
  bind(): void;
  /**
   * After the scene is drawn: lays it over `background` (a canvas of the frame's size, or
   * none), straightens and turns it into the output. `backgroundChanged` says the canvas was
   * painted again since the last frame.
   */
  finish(background: HTMLCanvasElement | null, backgroundChanged: boolean): void;
  /** Binds the framebuffer of the finished frame, for reading it back. */
  bindOutput(): void;
  /** Copies the drawn frame (premultiplied, before finishing) onto the canvas's drawing buffer. */
  present(): void;
  dispose(): void;
}

/** The canvas's own sample count; a GPU offers at least four for 8-bit colour in WebGL 2. */
export const EXPORT_SAMPLES = 4;

const VERTEX = /* glsl */ `
in vec3 position;
void main() {
  gl_Position = vec4(position.xy * 2.0, 0.0, 1.0);
}`;

const COPY = /* glsl */ `
precision highp float;
uniform sampler2D frame;
out vec4 colour;
void main() {
  colour = texelFetch(frame, ivec2(gl_FragCoord.xy), 0);
}`;

/**
 * Integer arithmetic throughout, so the bytes are those of the page's own reference read: the
 * background premultiplied and blended with round(x / 255), then straightened through the
 * same table a 2D canvas's raster code amounts to.
 */
const FINISH = /* glsl */ `
precision highp float;
precision highp int;
uniform sampler2D frame;
uniform sampler2D background;
uniform sampler2D straighten;
uniform bool underlay;
out vec4 colour;

uvec4 bytes(vec4 c) {
  return uvec4(round(c * 255.0));
}

uvec4 div255(uvec4 x) {
  uvec4 y = x + 128u;
  return (y + (y >> 8u)) >> 8u;
}

void main() {
  ivec2 size = textureSize(frame, 0);
  ivec2 p = ivec2(gl_FragCoord.xy);
  // Read back from the bottom row up, the output's first row is the picture's top row.
  uvec4 c = bytes(texelFetch(frame, ivec2(p.x, size.y - 1 - p.y), 0));
  if (underlay && c.a < 255u) {
    uvec4 b = bytes(texelFetch(background, p, 0));
    uvec4 under = div255(uvec4(b.rgb * b.a, b.a * 255u));
    uvec4 added = div255(under * (255u - c.a));
    // A colour brighter than its alpha allows (additive light) saturates, as on a canvas.
    c = uvec4(min(c.rgb + added.rgb, uvec3(255u)), c.a + added.a);
  }
  if (c.a == 0u) {
    c = uvec4(0u);
  } else if (c.a < 255u) {
    int row = int(c.a);
    c.r = bytes(texelFetch(straighten, ivec2(int(c.r), row), 0)).r;
    c.g = bytes(texelFetch(straighten, ivec2(int(c.g), row), 0)).r;
    c.b = bytes(texelFetch(straighten, ivec2(int(c.b), row), 0)).r;
  }
  colour = vec4(c) / 255.0;
}`;

/**
 * The straight value a 2D canvas reports for a premultiplied channel `c` at alpha `a`, as
 * its raster code computes it: both scaled to 0…1 in single precision, divided, then
 * rounded half to even back to 0…255. Indexed by `a << 8 | c`.
 */
export function straighteningTable(): Uint8Array {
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
}

function roundHalfEven(x: number): number {
  const floor = Math.floor(x);
  const rest = x - floor;
  if (rest > 0.5) return floor + 1;
  if (rest < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

let sharedTable: Uint8Array | null = null;

function pass(fragmentShader: string, uniforms: RawShaderMaterial["uniforms"]) {
  const material = new RawShaderMaterial({
    glslVersion: GLSL3,
    vertexShader: VERTEX,
    fragmentShader,
    uniforms,
    blending: NoBlending,
    depthTest: false,
    depthWrite: false,
  });
  const mesh = new Mesh(new PlaneGeometry(), material);
  mesh.frustumCulled = false;
  return mesh;
}

export function createExportTarget(gl: WebGLRenderer, width: number, height: number): ExportTarget {
  const context = gl.getContext() as WebGL2RenderingContext;
  const samples = Math.min(EXPORT_SAMPLES, context.getParameter(context.MAX_SAMPLES) as number);
  const scene = new WebGLRenderTarget(width, height, {
    depthBuffer: true,
    // Only the colour is read after the frame: resolving the depth samples as well cost the
    // software rasterizer another full-frame pass (about 5 % of the frame's CPU).
    resolveDepthBuffer: false,
    samples,
  });
  // Drawn as the canvas is drawn (see above), stored as the canvas stores it.
  scene.texture.colorSpace = SRGBColorSpace;
  scene.texture.internalFormat = "RGBA8";
  Object.assign(scene, { isXRRenderTarget: true });
  const output = new WebGLRenderTarget(width, height, { depthBuffer: false });

  sharedTable ??= straighteningTable();
  const straighten = new DataTexture(sharedTable, 256, 256, RedFormat);
  straighten.needsUpdate = true;
  const background = { value: null as CanvasTexture | null };
  const underlay = { value: false };
  const finishing = pass(FINISH, {
    frame: { value: scene.texture },
    background,
    straighten: { value: straighten },
    underlay,
  });
  const copy = pass(COPY, { frame: { value: scene.texture } });
  const camera = new OrthographicCamera();

  const draw = (mesh: Mesh, to: WebGLRenderTarget | null) => {
    const autoClear = gl.autoClear;
    gl.autoClear = false;
    gl.setRenderTarget(to);
    gl.render(mesh, camera);
    gl.autoClear = autoClear;
  };

  return {
    bind() {
      gl.setRenderTarget(scene);
    },
    finish(canvas, changed) {
      underlay.value = canvas !== null;
      if (canvas) {
        if (background.value?.image !== canvas) {
          background.value?.dispose();
          background.value = new CanvasTexture(canvas);
          background.value.flipY = false;
        } else if (changed) {
          background.value.needsUpdate = true;
        }
      }
      draw(finishing, output);
      gl.setRenderTarget(null);
    },
    bindOutput() {
      gl.setRenderTarget(output);
    },
    present() {
      draw(copy, null);
    },
    dispose() {
      gl.setRenderTarget(null);
      for (const mesh of [finishing, copy]) {
        mesh.geometry.dispose();
        (mesh.material as RawShaderMaterial).dispose();
      }
      straighten.dispose();
      background.value?.dispose();
      scene.dispose();
      output.dispose();
    },
  };
}
