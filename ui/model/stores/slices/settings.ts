/** Project settings: name, mode, frame format, rate, duration, loop. */
import { frameFormatSize, type Project } from "../../project";
import { projectEndTime } from "../../animation";
import { finite, type SliceContext } from "./context";

/** Shortest duration a project can be given. */
export const MIN_DURATION = 0.1;

export interface SettingsActions {
  setName: (name: string) => void;
  setMode: (mode: Project["mode"]) => void;
  setAspectRatio: (key: string) => void;
  setFps: (fps: number) => void;
  setDuration: (seconds: number) => void;
  setLoop: (loop: boolean) => void;
}

export function settingsSlice({ edit }: SliceContext): SettingsActions {
  return {
    setName: (name) => edit((p) => void (p.name = name)),
    setMode: (mode) =>
      edit((p, s) => {
        p.mode = mode;
        // A single picture has no timeline: no segment to ease.
        if (mode === "image") s.easingTarget = null;
      }),
    setAspectRatio: (key) =>
      edit((p) => {
        p.aspectRatio = key;
        const size = frameFormatSize(key);
        if (size) {
          p.outputWidth = size.width;
          p.outputHeight = size.height;
        }
      }),
    setFps: (fps) => {
      if (finite(fps)) edit((p) => void (p.fps = fps));
    },
    setDuration: (seconds) =>
      edit((p, s) => {
        if (!finite(seconds)) return;
        p.duration = Math.max(Math.max(MIN_DURATION, projectEndTime(p)), seconds);
        if (s.playhead > p.duration) s.playhead = p.duration;
      }),
    setLoop: (loop) => edit((p) => void (p.loop = loop)),
  };
}
