import { findGroup, sameFrame } from "../../model/animation";
import type { TargetId } from "../../model/animationTypes";
import type { Project } from "../../model/project";

/** The paths a keyframe toggle acts on: its one path, else every path of its group. */
export function togglePaths(targetId: TargetId, path?: string, group?: string): readonly string[] {
  if (path !== undefined) return [path];
  return (group !== undefined && findGroup(targetId, group)?.paths) || [];
}

/** Whether any of the paths of the target holds a keyframe on the playhead's frame. */
export function keyedAtPlayhead(
  project: Project,
  playhead: number,
  targetId: TargetId,
  paths: readonly string[],
): boolean {
  return project.tracks.some(
    (track) =>
      track.targetId === targetId &&
      paths.includes(track.property) &&
      track.keyframes.some((k) => sameFrame(k.t, playhead, project.fps)),
  );
}
