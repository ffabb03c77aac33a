/**
 * The timeline's row model: every animatable target of the project with its property groups,
 * their keyframe times and their state at the playhead, as a pure function of the project, the
 * playhead and the panel's view state. It comes in two layers: the layout (rows, groups, times,
 * ranges), which the playhead does not touch, and the values and key flags at the playhead; the
 * panel keeps the layout while playing and reads each visible label's value on its own.
 */
import type { Track } from "../../../model/animationTypes";
import { BACKGROUND_TARGET, CAMERA_TARGET } from "../../../model/animationTypes";
import {
  backgroundChannels,
  backgroundGroupsFor,
  cameraGroups,
  deviceGroupsFor,
  evaluateProject,
  lightGroups,
  lightTargetId,
  readPath,
  type EvaluatedScene,
  type PropertyGroup,
} from "../../../model/animation";
import type { Project } from "../../../model/project";
import { lowerBound, TIME_EPSILON } from "./geometry";
import { rowOfSelection, type TimelineView } from "./view";

export type RowKind = "camera" | "light" | "device";

export interface KeyFlags {
  /** A key within 0.0001 s of the playhead. */
  hasKeyframeNow: boolean;
  hasPrev: boolean;
  hasNext: boolean;
}

/** One path of an expanded group: what does not depend on the playhead. */
export interface PathLayout {
  path: string;
  label: string;
  times: readonly number[];
}

export interface PathLine extends PathLayout, KeyFlags {}

/** A group of a row: what does not depend on the playhead. */
export interface GroupLayout {
  targetId: string;
  group: PropertyGroup;
  times: readonly number[];
  /** The group's tracks; the same array while none of them changes (easings included). */
  tracks: readonly Track[];
  expandable: boolean;
  expanded: boolean;
  /** One per path when expanded. */
  paths: PathLayout[];
}

export interface GroupLine extends GroupLayout, KeyFlags {
  /** The group's current value at the playhead, formatted. */
  value: string;
  paths: PathLine[];
}

export interface SectionModel<G extends GroupLayout = GroupLine> {
  /** pt-BR, translated on display. */
  name: string;
  expanded: boolean;
  groups: G[];
}

export interface TargetRow<G extends GroupLayout = GroupLine> {
  /** "camera", "light:" + a light id, or a device id. */
  id: string;
  /** The camera's name is pt-BR and translated on display; lights and devices show theirs. */
  name: string;
  kind: RowKind;
  expanded: boolean;
  groups: G[];
  sections: SectionModel<G>[];
  /** Earliest and latest key over all the row's groups; null without keys. */
  range: { start: number; end: number } | null;
  /** The distinct target ids of the row's groups. */
  targets: string[];
}

/** One 28 px line of the label column and the lanes, in drawing order. */
export type Line<G extends GroupLayout = GroupLine> =
  | { kind: "target"; row: TargetRow<G> }
  | { kind: "section"; row: TargetRow<G>; section: SectionModel<G> }
  | { kind: "group"; row: TargetRow<G>; group: G }
  | { kind: "path"; row: TargetRow<G>; group: G; path: G["paths"][number] };

/** Lines as the lanes draw them: the playhead plays no part. */
export type LayoutLine = Line<GroupLayout>;

export const CAMERA_ROW = CAMERA_TARGET;
export const BACKGROUND_SECTION = "Fundo";

/**
 * Times already worked out for a set of tracks. Tracks are replaced, never changed, when edited,
 * so the same track objects give the same times; a drag of a few keys rebuilds only their groups
 * and every other lane keeps the very same array (and so skips its redraw).
 */
export class TimesCache {
  private entries = new Map<string, CachedTimes>();

  get(key: string, tracks: Track[]): CachedTimes {
    const hit = this.entries.get(key);
    if (hit && sameTracks(hit.tracks, tracks)) return hit;
    const times = mergeTimes(tracks);
    const entry = { tracks, times: hit && sameNumbers(hit.times, times) ? hit.times : times };
    this.entries.set(key, entry);
    return entry;
  }
}

interface CachedTimes {
  tracks: readonly Track[];
  times: readonly number[];
}

function sameTracks(a: readonly Track[], b: readonly Track[]): boolean {
  return a.length === b.length && a.every((t, i) => t === b[i]);
}

function sameNumbers(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((t, i) => t === b[i]);
}

/**
 * Sorted distinct key times of several tracks (each already sorted), merged in one pass: a drag
 * of keys on every track re-merges every group on every frame.
 */
export function mergeTimes(tracks: readonly Track[]): number[] {
  const at = tracks.map(() => 0);
  const out: number[] = [];
  for (;;) {
    let next = Infinity;
    for (let i = 0; i < tracks.length; i++) {
      const keys = tracks[i].keyframes;
      if (at[i] < keys.length && keys[at[i]].t < next) next = keys[at[i]].t;
    }
    if (next === Infinity) return out;
    if (out.length === 0 || next - out[out.length - 1] > TIME_EPSILON) out.push(next);
    for (let i = 0; i < tracks.length; i++) {
      const keys = tracks[i].keyframes;
      while (at[i] < keys.length && keys[at[i]].t <= next) at[i]++;
    }
  }
}

export function keyFlags(times: readonly number[], playhead: number): KeyFlags {
  if (times.length === 0) return { hasKeyframeNow: false, hasPrev: false, hasNext: false };
  const i = lowerBound(times, playhead - TIME_EPSILON);
  return {
    hasKeyframeNow: i < times.length && times[i] <= playhead + TIME_EPSILON,
    hasPrev: times[0] < playhead - TIME_EPSILON,
    hasNext: times[times.length - 1] > playhead + TIME_EPSILON,
  };
}

interface Target {
  id: string;
  groups: readonly PropertyGroup[];
}

/**
 * The rows with their groups, key times, ranges and expansion: everything but the values and
 * key flags at the playhead, so the panel rebuilds it only when the project or its view changes.
 */
export function layoutRows(
  project: Project,
  view: TimelineView,
  selectedId: string | null,
  cache: TimesCache = new TimesCache(),
): TargetRow<GroupLayout>[] {
  const byTarget = new Map<string, Track[]>();
  for (const track of project.tracks) {
    const list = byTarget.get(track.targetId);
    if (list) list.push(track);
    else byTarget.set(track.targetId, [track]);
  }
  const selectedRow = rowOfSelection(selectedId);
  const toggles = view.togglesFor === selectedId ? view.rowToggles : {};

  const groupLines = ({ id, groups }: Target): GroupLayout[] =>
    groups.map((group) => {
      const own = byTarget.get(id) ?? [];
      const tracks = own.filter((tr) => group.paths.includes(tr.property));
      const { times, tracks: kept } = cache.get(`${id}|${group.id}`, tracks);
      const expandable = group.paths.length > 1;
      const expanded = expandable && view.expandedGroups[`${id}|${group.id}`] === true;
      return {
        targetId: id,
        group,
        times,
        tracks: kept,
        expandable,
        expanded,
        paths: expanded
          ? group.paths.map((path, i) => ({
              path,
              label: group.pathLabels?.[i] ?? path,
              times: cache.get(
                `${id}|${group.id}|${path}`,
                tracks.filter((tr) => tr.property === path),
              ).times,
            }))
          : [],
      };
    });

  const row = (
    id: string,
    name: string,
    kind: RowKind,
    main: Target,
    sections: Array<{ name: string; target: Target }> = [],
  ): TargetRow<GroupLayout> => {
    const groups = groupLines(main);
    const sectionModels = sections
      .filter((s) => s.target.groups.length > 0)
      .map((s) => ({
        name: s.name,
        expanded: view.expandedSections[`${id}|${s.name}`] === true,
        groups: groupLines(s.target),
      }));
    const all = [...groups, ...sectionModels.flatMap((s) => s.groups)];
    let start = Infinity;
    let end = -Infinity;
    for (const g of all) {
      if (g.times.length === 0) continue;
      start = Math.min(start, g.times[0]);
      end = Math.max(end, g.times[g.times.length - 1]);
    }
    return {
      id,
      name,
      kind,
      expanded: toggles[id] ?? id === selectedRow,
      groups,
      sections: sectionModels,
      range: start <= end ? { start, end } : null,
      targets: [...new Set(all.map((g) => g.targetId))],
    };
  };

  const rows = [
    row("camera", "Câmera", "camera", { id: CAMERA_TARGET, groups: cameraGroups }, [
      {
        name: BACKGROUND_SECTION,
        target: { id: BACKGROUND_TARGET, groups: backgroundGroupsFor(project.background.type) },
      },
    ]),
  ];
  for (const light of project.lights) {
    const id = lightTargetId(light.id);
    rows.push(row(id, light.name, "light", { id, groups: lightGroups }));
  }
  for (const device of project.devices) {
    rows.push(
      row(device.id, device.name, "device", { id: device.id, groups: deviceGroupsFor(device) }),
    );
  }
  return rows;
}

/** The evaluated record of every target at a time, by target id (what group values read). */
export function targetRecords(project: Project, time: number): Map<string, unknown> {
  return sceneRecords(project, evaluateProject(project, time));
}

/** The records of an evaluated scene by target id. */
export function sceneRecords(project: Project, scene: EvaluatedScene): Map<string, unknown> {
  const records = new Map<string, unknown>([
    [CAMERA_TARGET, scene.camera],
    [BACKGROUND_TARGET, backgroundChannels(scene.background)],
  ]);
  project.lights.forEach((light, i) => records.set(lightTargetId(light.id), scene.lights[i]));
  project.devices.forEach((device, i) => records.set(device.id, scene.devices[i]));
  return records;
}

/** A group's formatted value in the evaluated records. */
export function groupValue(
  records: ReadonlyMap<string, unknown>,
  targetId: string,
  group: PropertyGroup,
): string {
  const record = records.get(targetId);
  return group.format(group.paths.map((p) => readPath(record, p)));
}

/** The full row model: the layout with every group's value and key flags at the playhead. */
export function buildRows(
  project: Project,
  playhead: number,
  view: TimelineView,
  selectedId: string | null,
  cache: TimesCache = new TimesCache(),
): TargetRow[] {
  const records = targetRecords(project, playhead);
  const read = (g: GroupLayout): GroupLine => ({
    ...g,
    value: groupValue(records, g.targetId, g.group),
    ...keyFlags(g.times, playhead),
    paths: g.paths.map((p) => ({ ...p, ...keyFlags(p.times, playhead) })),
  });
  return layoutRows(project, view, selectedId, cache).map((row) => ({
    ...row,
    groups: row.groups.map(read),
    sections: row.sections.map((s) => ({ ...s, groups: s.groups.map(read) })),
  }));
}

/** The rows as the lines the panel draws, top to bottom. */
export function flattenRows<G extends GroupLayout>(rows: readonly TargetRow<G>[]): Line<G>[] {
  const lines: Line<G>[] = [];
  const pushGroups = (row: TargetRow<G>, groups: readonly G[]) => {
    for (const group of groups) {
      lines.push({ kind: "group", row, group });
      for (const path of group.paths as G["paths"]) lines.push({ kind: "path", row, group, path });
    }
  };
  for (const row of rows) {
    lines.push({ kind: "target", row });
    if (!row.expanded) continue;
    pushGroups(row, row.groups);
    for (const section of row.sections) {
      lines.push({ kind: "section", row, section });
      if (section.expanded) pushGroups(row, section.groups);
    }
  }
  return lines;
}
