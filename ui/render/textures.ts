import { useEffect, useRef, useState } from "react";
import {
  ClampToEdgeWrapping,
  LinearFilter,
  LinearMipmapLinearFilter,
  SRGBColorSpace,
  Texture,
} from "three";
import { openProjectPicture } from "./pictures";
import { RenderRegistry } from "./registry";
import { markStart } from "./startMarks";

/** Screen pictures: sRGB, clamped, mipmapped and trilinear at the renderer's best anisotropy. */
export function configureScreenTexture(texture: Texture): Texture {
  texture.colorSpace = SRGBColorSpace;
  texture.wrapS = ClampToEdgeWrapping;
  texture.wrapT = ClampToEdgeWrapping;
  texture.generateMipmaps = true;
  texture.minFilter = LinearMipmapLinearFilter;
  texture.magFilter = LinearFilter;
  texture.anisotropy = RenderRegistry.state?.gl.capabilities.getMaxAnisotropy() ?? 1;
  texture.needsUpdate = true;
  return texture;
}

/**
 * The texture of an image URL, opened with the picker's checks (see pictures.ts). The previous
 * texture stays until the new one has loaded; a failed load leaves no texture (the screen
 * falls back to the model's own) and its reason is kept for the address; superseded and
 * replaced textures are disposed. A new `retry` value loads the URL again unless its texture is
 * already held (a file that was still being written when first asked for).
 */
export function useImageTexture(url: string | undefined, retry?: unknown): Texture | null {
  const [texture, setTexture] = useState<Texture | null>(null);
  const held = useRef<string | null>(null);
  useEffect(() => {
    if (!url || held.current === url) return;
    let live = true;
    openProjectPicture(url).then(
      (image) => {
        if (!live) return;
        markStart(`imagem ${url.split("/").pop()!.slice(0, 40)}`);
        held.current = url;
        setTexture(configureScreenTexture(new Texture(image)));
        RenderRegistry.state?.invalidate();
      },
      () => {
        if (!live) return;
        held.current = null;
        setTexture(null);
      },
    );
    return () => {
      live = false;
    };
  }, [url, retry]);
  // A texture that is replaced or no longer shown is freed on the GPU.
  useEffect(() => () => texture?.dispose(), [texture]);
  return url ? texture : null;
}
