/**
 * The panel's own view state, kept outside the project: which rows, groups and sections are open,
 * and which lane is active (hovering is left to CSS). Selection-dependent parts remember the
 * selected object they were set for, so a change of selection resets them without an effect.
 */
import { createStore } from "zustand/vanilla";

/** A whole row (no group), one group lane of it, or one path lane of a group. */
export interface LaneRef {
  rowId: string;
  groupId?: string;
  /** Target id of the group (the camera row holds camera and background groups). */
  targetId?: string;
  path?: string;
}

export interface TimelineView {
  /** Row id → opened (true) or closed (false) by the user while `togglesFor` was selected. */
  rowToggles: Record<string, boolean>;
  togglesFor: string | null;
  /** "targetId|groupId" of open groups. */
  expandedGroups: Record<string, boolean>;
  /** "rowId|section name" of open sections. */
  expandedSections: Record<string, boolean>;
  active: LaneRef | null;
  /** The selected object `active` was last set or followed for. */
  activeFor: string | null;
}

export const initialView: TimelineView = {
  rowToggles: {},
  togglesFor: null,
  expandedGroups: {},
  expandedSections: {},
  active: { rowId: "camera" },
  activeFor: null,
};

/** The row of the selected object: the device or light itself, the camera row for none. */
export function rowOfSelection(selectedId: string | null): string {
  return selectedId ?? "camera";
}

/** Opens or closes a row; toggles made for another selection are forgotten first. */
export function toggleRow(
  view: TimelineView,
  rowId: string,
  expandedNow: boolean,
  selectedId: string | null,
): Partial<TimelineView> {
  const kept = view.togglesFor === selectedId ? view.rowToggles : {};
  return { rowToggles: { ...kept, [rowId]: !expandedNow }, togglesFor: selectedId };
}

export function toggleGroup(view: TimelineView, targetId: string, groupId: string) {
  const key = `${targetId}|${groupId}`;
  return { expandedGroups: { ...view.expandedGroups, [key]: !view.expandedGroups[key] } };
}

export function toggleSection(view: TimelineView, rowId: string, name: string) {
  const key = `${rowId}|${name}`;
  return { expandedSections: { ...view.expandedSections, [key]: !view.expandedSections[key] } };
}

/**
 * The active lane as it stands for the current selection: when the selection changed since it was
 * set, it moves to the selected object's row unless it already lies inside that row.
 */
export function activeLane(view: TimelineView, selectedId: string | null): LaneRef | null {
  if (view.activeFor === selectedId) return view.active;
  const row = rowOfSelection(selectedId);
  return view.active?.rowId === row ? view.active : { rowId: row };
}

export function sameLane(a: LaneRef | null, b: LaneRef | null): boolean {
  if (!a || !b) return a === b;
  return (
    a.rowId === b.rowId && a.groupId === b.groupId && a.targetId === b.targetId && a.path === b.path
  );
}

/** Whether a lane is highlighted by the active lane: the same lane, or its whole row is active. */
export function laneLit(active: LaneRef | null, lane: LaneRef): boolean {
  if (!active || active.rowId !== lane.rowId) return false;
  if (active.groupId === undefined) return true;
  return (
    active.groupId === lane.groupId &&
    active.targetId === lane.targetId &&
    (active.path === undefined || active.path === lane.path)
  );
}

export function createTimelineView() {
  return createStore<TimelineView>()(() => ({ ...initialView }));
}

export type TimelineViewStore = ReturnType<typeof createTimelineView>;
