/**
 * The site texture of a device view: made when the device's media becomes a site, disposed
 * when the media changes or the view goes away, and pumped as the evaluated `siteTime`
 * changes. Until the first frame is decoded there is no texture, so the screen keeps the
 * model's own material.
 */
import { useThree } from "@react-three/fiber";
import { useEffect, useRef, useState } from "react";
import type { Texture } from "three";
import type { Device, SiteMedia } from "../../model/project";
import { SiteScreenTexture } from "./siteTexture";
import { uploadShowsPicture } from "./uploadCheck";

export function useSiteTexture(device: Device): Texture | null {
  const site = device.media.type === "site" ? device.media : null;
  const invalidate = useThree((s) => s.invalidate);
  const gl = useThree((s) => s.gl);
  const screen = useRef<SiteScreenTexture | null>(null);
  const [ready, setReady] = useState<{ site: SiteMedia; texture: Texture } | null>(null);

  useEffect(() => {
    if (!site) return;
    const made = new SiteScreenTexture(site, {
      invalidate,
      anisotropy: gl.capabilities.getMaxAnisotropy(),
      onFirstFrame: (texture) => setReady({ site, texture }),
      check: (texture) => uploadShowsPicture(gl, texture),
    });
    screen.current = made;
    return () => {
      if (screen.current === made) screen.current = null;
      made.dispose();
    };
  }, [site, invalidate, gl]);

  const siteTime = device.siteTime;
  useEffect(() => {
    if (site) screen.current?.setSiteTime(siteTime);
  }, [site, siteTime]);

  return ready && ready.site === site ? ready.texture : null;
}
