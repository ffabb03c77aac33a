/**
 * Whether a screen texture's upload holds a picture. A decoded frame handed to WebGL can
 * come out of the upload empty (every byte 0) while the frame itself draws fine elsewhere;
 * recordings are opaque, so a texel with alpha 0 means the upload gave nothing.
 */
import type { Texture, WebGLRenderer } from "three";

/** Uploads a texture now and tells whether the upload holds a picture. */
export type UploadCheck = (texture: Texture) => boolean;

/** Uploads tried per frame before it counts as one that cannot be drawn. */
export const UPLOAD_TRIES = 3;

/**
 * Marks `texture`'s image for upload; with a checker, uploads it now and again after each
 * empty result, up to `UPLOAD_TRIES` uploads, telling `onEmpty` of each empty one. Without a
 * checker the upload is left to the next draw. True unless every checked upload came out empty.
 */
export function uploadUntilDrawn(
  texture: Texture,
  check: UploadCheck | null,
  onEmpty: (attempt: number) => void,
): boolean {
  for (let attempt = 1; attempt <= UPLOAD_TRIES; attempt++) {
    texture.needsUpdate = true;
    if (!check || check(texture)) return true;
    onEmpty(attempt);
  }
  return false;
}

/** Uploads `texture` now if it is due and reads back its centre texel; true when it is opaque. */
export function uploadShowsPicture(renderer: WebGLRenderer, texture: Texture): boolean {
  renderer.initTexture(texture);
  const handle = (renderer.properties.get(texture) as { __webglTexture?: WebGLTexture })
    .__webglTexture;
  const image = texture.image as {
    displayWidth?: number;
    displayHeight?: number;
    width?: number;
    height?: number;
  };
  const width = image.displayWidth ?? image.width ?? 0;
  const height = image.displayHeight ?? image.height ?? 0;
  if (!handle || width < 1 || height < 1) return false;
  const gl = renderer.getContext();
  const previous = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
  const framebuffer = gl.createFramebuffer();
  const texel = new Uint8Array(4);
  try {
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, handle, 0);
    // A texture that cannot be read this way is not judged: it counts as drawn.
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) return true;
    gl.readPixels(width >> 1, height >> 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, texel);
  } finally {
    gl.bindFramebuffer(gl.FRAMEBUFFER, previous);
    gl.deleteFramebuffer(framebuffer);
  }
  return texel[3] !== 0;
}
