/**
 * The timeline's row model: every animatable target of the project with its property groups,
 * their keyframe times and their state at the playhead, as a pure function of the project, the
 * playhead and the panel's view state. The components only draw what this returns.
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

export interface PathLine extends KeyFlags {
  path: string;
  label: string;
  times: readonly number[];
}

export interface GroupLine extends KeyFlags {
  targetId: string;
  group: PropertyGroup;
  times: readonly number[];
  /** The group's tracks; the same array while none of them changes (easings included). */
  tracks: readonly Track[];
  /** The group's current value at the playhead, formatted. */
  value: string;
  expandable: boolean;
  expanded: boolean;
  /** One per path when expanded. */
  paths: PathLine[];
}

export interface SectionModel {
  /** pt-BR, translated on display. */
  name: string;
  expanded: boolean;
  groups: GroupLine[];
}

export interface TargetRow {
  /** "camera", "light:" + a light id, or a device id. */
  id: string;
  /** The camera's name is pt-BR and translated on display; lights and devices show theirs. */
  name: string;
  kind: RowKind;
  expanded: boolean;
  groups: GroupLine[];
  sections: SectionModel[];
  /** Earliest and latest key over all the row's groups; null without keys. */
  range: { start: number; end: number } | null;
  /** The distinct target ids of the row's groups. */
  targets: string[];
}

/** One 28 px line of the label column and the lanes, in drawing order. */
export type Line =
  | { kind: "target"; row: TargetRow }
  | { kind: "section"; row: TargetRow; section: SectionModel }
  | { kind: "group"; row: TargetRow; group: GroupLine }
  | { kind: "path"; row: TargetRow; group: GroupLine; path: PathLine };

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

/** Sorted distinct key times of several tracks (each already sorted). */
export function mergeTimes(tracks: readonly Track[]): number[] {
  if (tracks.length === 1) return distinct(tracks[0].keyframes.map((k) => k.t));
  const all: number[] = [];
  for (const track of tracks) for (const k of track.keyframes) all.push(k.t);
  all.sort((a, b) => a - b);
  return distinct(all);
}

function distinct(sorted: number[]): number[] {
  const out: number[] = [];
  for (const t of sorted) {
    if (out.length === 0 || t - out[out.length - 1] > TIME_EPSILON) out.push(t);
  }
  return out;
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
  record: unknown;
}

export function buildRows(
  project: Project,
  playhead: number,
  view: TimelineView,
  selectedId: string | null,
  cache: TimesCache = new TimesCache(),
): TargetRow[] {
  const scene = evaluateProject(project, playhead);
  const byTarget = new Map<string, Track[]>();
  for (const track of project.tracks) {
    const list = byTarget.get(track.targetId);
    if (list) list.push(track);
    else byTarget.set(track.targetId, [track]);
  }
  const selectedRow = rowOfSelection(selectedId);
  const toggles = view.togglesFor === selectedId ? view.rowToggles : {};

  const groupLines = ({ id, groups, record }: Target): GroupLine[] =>
    groups.map((group) => {
      const own = byTarget.get(id) ?? [];
      const tracks = own.filter((tr) => group.paths.includes(tr.property));
      const { times, tracks: kept } = cache.get(`${id}|${group.id}`, tracks);
      const expandable = group.paths.length > 1;
      const expanded = expandable && view.expandedGroups[`${id}|${group.id}`] === true;
      const values = group.paths.map((p) => readPath(record, p));
      return {
        targetId: id,
        group,
        times,
        tracks: kept,
        value: group.format(values),
        expandable,
        expanded,
        ...keyFlags(times, playhead),
        paths: expanded
          ? group.paths.map((path, i) => {
              const pathTimes = cache.get(
                `${id}|${group.id}|${path}`,
                tracks.filter((tr) => tr.property === path),
              ).times;
              return {
                path,
                label: group.pathLabels?.[i] ?? path,
                times: pathTimes,
                ...keyFlags(pathTimes, playhead),
              };
            })
          : [],
      };
    });

  const row = (
    id: string,
    name: string,
    kind: RowKind,
    main: Target,
    sections: Array<{ name: string; target: Target }> = [],
  ): TargetRow => {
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

  const rows: TargetRow[] = [
    row(
      "camera",
      "Câmera",
      "camera",
      { id: CAMERA_TARGET, groups: cameraGroups, record: scene.camera },
      [
        {
          name: BACKGROUND_SECTION,
          target: {
            id: BACKGROUND_TARGET,
            groups: backgroundGroupsFor(project.background.type),
            record: backgroundChannels(scene.background),
          },
        },
      ],
    ),
  ];
  project.lights.forEach((light, i) => {
    const id = lightTargetId(light.id);
    rows.push(row(id, light.name, "light", { id, groups: lightGroups, record: scene.lights[i] }));
  });
  project.devices.forEach((device, i) => {
    rows.push(
      row(device.id, device.name, "device", {
        id: device.id,
        groups: deviceGroupsFor(device),
        record: scene.devices[i],
      }),
    );
  });
  return rows;
}

/** The rows as the lines the panel draws, top to bottom. */
export function flattenRows(rows: readonly TargetRow[]): Line[] {
  const lines: Line[] = [];
  const pushGroups = (row: TargetRow, groups: readonly GroupLine[]) => {
    for (const group of groups) {
      lines.push({ kind: "group", row, group });
      for (const path of group.paths) lines.push({ kind: "path", row, group, path });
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
