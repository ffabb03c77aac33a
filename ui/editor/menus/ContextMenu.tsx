import {
  ArrowDownToLine,
  ArrowUpToLine,
  ChevronDown,
  ChevronRight,
  ChevronUp,
  Copy,
  Crosshair,
  Eye,
  EyeOff,
  Layers,
  Plus,
  RotateCcw,
  Trash2,
  Video,
  type LucideIcon,
} from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import type { ActionId } from "../actions";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import { canvasMenu, deviceMenu, type MenuAction, type MenuGroup } from "./menuEntries";
import { MENU_WIDTH, placeMenu, placeSubMenu, type Point } from "./menuPlacement";
import { closeMenu, useMenu } from "./menuStore";
import css from "./ContextMenu.module.css";

const SUBMENU_CLOSE_MS = 220;

const icons: Partial<Record<ActionId, LucideIcon>> = {
  duplicate: Copy,
  bringToFront: ArrowUpToLine,
  bringForward: ChevronUp,
  sendBackward: ChevronDown,
  sendToBack: ArrowDownToLine,
  centerDevice: Crosshair,
  resetRotation: RotateCcw,
  removeDevice: Trash2,
  addDevice: Plus,
  selectCamera: Video,
};

const windowSize = () => ({ width: window.innerWidth, height: window.innerHeight });

/** Closes the open menu on a press outside it, a wheel turn, Escape or the window losing focus. */
function useDismiss(menu: React.RefObject<HTMLElement | null>) {
  useEffect(() => {
    const press = (e: PointerEvent) => {
      if (!(e.target instanceof Node) || !menu.current?.contains(e.target)) closeMenu();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeMenu();
    };
    window.addEventListener("pointerdown", press, true);
    window.addEventListener("wheel", closeMenu, true);
    window.addEventListener("keydown", key, true);
    window.addEventListener("blur", closeMenu);
    return () => {
      window.removeEventListener("pointerdown", press, true);
      window.removeEventListener("wheel", closeMenu, true);
      window.removeEventListener("keydown", key, true);
      window.removeEventListener("blur", closeMenu);
    };
  }, [menu]);
}

/** A box that measures itself once drawn and is then moved to `place(height)`. */
function usePlaced(place: (height: number) => Point) {
  const [box, setBox] = useState<HTMLDivElement | null>(null);
  const [at, setAt] = useState<Point | null>(null);
  useLayoutEffect(() => {
    // Measured before the first paint, so the menu never shows at the wrong place.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (box && !at) setAt(place(box.offsetHeight));
  }, [box, at, place]);
  const style: React.CSSProperties = at
    ? { left: at.x, top: at.y }
    : { left: 0, top: 0, visibility: "hidden" };
  return [setBox, style] as const;
}

function ActionEntry({ entry, target }: { entry: MenuAction; target: string | null }) {
  const t = useTranslate();
  const { enabled, run } = useAction(entry.action, target ?? undefined);
  const hidden = useEditorStore(
    (s) => s.project.devices.find((d) => d.id === target)?.visible === false,
  );
  const label = (hidden && entry.labelWhenHidden) || entry.label;
  const Icon =
    entry.action === "toggleVisible" ? (hidden ? Eye : EyeOff) : (icons[entry.action] ?? Layers);
  return (
    <button
      type="button"
      role="menuitem"
      className={css.entry}
      data-danger={entry.danger || undefined}
      disabled={!enabled}
      onClick={() => {
        run();
        closeMenu();
      }}
    >
      <Icon size={14} className={css.icon} aria-hidden />
      <span className={css.label}>{t(label ?? "")}</span>
      {entry.hint && <span className={css.hint}>{entry.hint}</span>}
    </button>
  );
}

function SubMenu({
  group,
  target,
  anchor,
  onEnter,
  onLeave,
}: {
  group: MenuGroup;
  target: string | null;
  anchor: DOMRect;
  onEnter: () => void;
  onLeave: () => void;
}) {
  const [placedRef, placedStyle] = usePlaced(
    useCallback((height: number) => placeSubMenu(anchor, height, windowSize()), [anchor]),
  );
  return (
    <div
      ref={placedRef}
      role="menu"
      className={css.menu}
      style={{ width: MENU_WIDTH, ...placedStyle }}
      onPointerEnter={onEnter}
      onPointerLeave={onLeave}
      data-testid="context-submenu"
    >
      {group.entries.map((e) => (
        <ActionEntry key={e.action} entry={e} target={target} />
      ))}
    </div>
  );
}

function GroupEntry({ group, target }: { group: MenuGroup; target: string | null }) {
  const t = useTranslate();
  const [anchor, setAnchor] = useState<DOMRect | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const row = useRef<HTMLButtonElement>(null);
  const keep = () => {
    clearTimeout(timer.current);
    if (!anchor && row.current) setAnchor(row.current.getBoundingClientRect());
  };
  const leave = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setAnchor(null), SUBMENU_CLOSE_MS);
  };
  useEffect(() => () => clearTimeout(timer.current), []);
  return (
    <>
      <button
        ref={row}
        type="button"
        role="menuitem"
        aria-haspopup="menu"
        aria-expanded={anchor !== null}
        className={css.entry}
        data-open={anchor !== null || undefined}
        onPointerEnter={keep}
        onPointerLeave={leave}
        onClick={keep}
      >
        <Layers size={14} className={css.icon} aria-hidden />
        <span className={css.label}>{t(group.label)}</span>
        <ChevronRight size={14} className={css.hint} aria-hidden />
      </button>
      {anchor && (
        <SubMenu group={group} target={target} anchor={anchor} onEnter={keep} onLeave={leave} />
      )}
    </>
  );
}

function OpenMenu({ x, y, target }: { x: number; y: number; target: string | null }) {
  const [placedRef, placedStyle] = usePlaced(
    useCallback(
      (height: number) => placeMenu({ x, y }, { width: MENU_WIDTH, height }, windowSize()),
      [x, y],
    ),
  );
  const box = useRef<HTMLDivElement>(null);
  useDismiss(box);
  const entries = target ? deviceMenu : canvasMenu;
  return (
    <div ref={box} onContextMenu={(e) => e.preventDefault()}>
      <div
        ref={placedRef}
        role="menu"
        className={css.menu}
        style={{ width: MENU_WIDTH, ...placedStyle }}
        data-testid="context-menu"
      >
        {entries.map((e, i) =>
          e.kind === "separator" ? (
            <div key={i} className={css.separator} role="separator" />
          ) : e.kind === "group" ? (
            <GroupEntry key={i} group={e} target={target} />
          ) : (
            <ActionEntry key={i} entry={e} target={target} />
          ),
        )}
      </div>
    </div>
  );
}

/** The context menu of a device or of the empty canvas, at the pointer that asked for it. */
export function ContextMenu() {
  const { open, x, y, target } = useMenu();
  // A device removed while its menu is open leaves nothing to act on.
  const exists = useEditorStore(
    (s) => target === null || s.project.devices.some((d) => d.id === target),
  );
  if (!open || !exists) return null;
  return <OpenMenu key={`${x},${y},${target}`} x={x} y={y} target={target} />;
}
