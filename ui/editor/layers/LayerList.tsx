import { Copy, Eye, EyeOff, Lock, LockOpen, Smartphone, Trash2 } from "lucide-react";
import { useRef, useState, type DragEvent, type ReactNode } from "react";
import { useEditorStore, useShallow } from "../../bindings/stores";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import { layerOrder } from "../../model/layerOrder";
import { shownDeviceId } from "../../model/selection";
import type { Device } from "../../model/project";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import { openMenu } from "../menus";
import { inLowerHalf, layerDropIndex } from "./layerDrop";
import { renamedTo } from "./layerName";
import css from "./FilePanel.module.css";

interface Reorder {
  /** The dragged row's device. */
  id: string;
  /** The row under the pointer and which half of it. */
  over: { id: string; below: boolean } | null;
}

/** Duplicate and remove: shown on hover, always left of the state toggles, never on them. */
function RowActions({ device }: { device: Device }) {
  const t = useTranslate();
  const duplicate = useAction("duplicate", device.id);
  const remove = useAction("removeDevice", device.id);
  return (
    <span className={css.rowActions} onClick={stopClick}>
      <button
        type="button"
        className={css.rowButton}
        title={t("Duplicar")}
        aria-label={t("Duplicar")}
        onClick={duplicate.run}
      >
        <Copy size={13} />
      </button>
      <button
        type="button"
        className={`${css.rowButton} ${css.removeButton}`}
        title={remove.enabled ? t("Remover") : t("A cena precisa de ao menos um aparelho")}
        aria-label={t("Remover")}
        disabled={!remove.enabled}
        onClick={remove.run}
        data-testid="layer-remove"
      >
        <Trash2 size={13} />
      </button>
    </span>
  );
}

/**
 * Lock and visibility: each keeps its own place at the row's end. A set state shows there at
 * all times and its button is what clears it, so a mark is never covered by another control.
 */
function RowStates({ device }: { device: Device }) {
  const t = useTranslate();
  const visibility = useAction("toggleVisible", device.id);
  const lock = useAction("toggleLock", device.id);
  const hidden = device.visible === false;
  const locked = device.locked === true;
  return (
    <span className={css.rowStates} onClick={stopClick}>
      <StateToggle
        on={locked}
        title={locked ? t("Destravar") : t("Travar")}
        run={lock.run}
        testId="layer-lock"
        icon={locked ? <Lock size={13} /> : <LockOpen size={13} />}
      />
      <StateToggle
        on={hidden}
        title={hidden ? t("Mostrar") : t("Ocultar")}
        run={visibility.run}
        testId="layer-visibility"
        icon={hidden ? <EyeOff size={13} /> : <Eye size={13} />}
      />
    </span>
  );
}

function StateToggle(props: {
  on: boolean;
  title: string;
  run(): void;
  testId: string;
  icon: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`${css.rowButton} ${css.stateButton}`}
      data-on={props.on || undefined}
      title={props.title}
      aria-label={props.title}
      aria-pressed={props.on}
      onClick={props.run}
      data-testid={props.testId}
    >
      {props.icon}
    </button>
  );
}

const stopClick = (e: React.MouseEvent) => e.stopPropagation();

/**
 * The layer's name; a double-click edits it in place. Enter or leaving the field keeps the new
 * name, Escape the old one, and a name left empty is no rename.
 */
function LayerName({
  device,
  editing,
  onDone,
}: {
  device: Device;
  editing: boolean;
  onDone(): void;
}) {
  const t = useTranslate();
  const [text, setText] = useState(device.name);
  const done = useRef(false);
  if (!editing)
    return (
      <span className={css.rowName} title={device.name} data-testid="layer-name">
        {device.name}
      </span>
    );
  const finish = (keep: boolean) => {
    if (done.current) return;
    done.current = true;
    const name = renamedTo(device.name, text);
    if (keep && name !== null)
      undoable(editorStore, "renomear", (s) => s.updateDevice(device.id, { name }));
    onDone();
  };
  return (
    <input
      className={css.rowInput}
      value={text}
      aria-label={t("Nome da camada")}
      spellCheck={false}
      autoFocus
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => setText(e.target.value)}
      onClick={stopClick}
      onDoubleClick={stopClick}
      onBlur={() => finish(true)}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(true);
        else if (e.key === "Escape") finish(false);
        else return;
        e.preventDefault();
        e.stopPropagation();
      }}
      data-testid="layer-name-input"
    />
  );
}

/**
 * The devices front first; rows select, open their menu, reorder by dragging and rename on a
 * double-click.
 */
export function LayerList() {
  const devices = useEditorStore(useShallow((s) => layerOrder(s.project.devices)));
  // The row of the device the inspector shows, also when the selection is gone (undo).
  const selectedId = useEditorStore((s) => shownDeviceId(s.project, s.selectedId));
  const [reorder, setReorder] = useState<Reorder | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);

  const drop = (targetId: string, below: boolean) => {
    if (!reorder) return;
    const from = devices.findIndex((d) => d.id === reorder.id);
    const onto = devices.findIndex((d) => d.id === targetId);
    if (from < 0 || onto < 0) return;
    const to = layerDropIndex(from, onto, below);
    if (to !== null)
      undoable(editorStore, "ordem das camadas", (s) => s.reordenarDevice(reorder.id, to));
  };

  const over = (e: DragEvent<HTMLElement>, id: string) => {
    if (!reorder) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    const box = e.currentTarget.getBoundingClientRect();
    const below = inLowerHalf(e.clientY, box.top, box.height);
    if (reorder.over?.id !== id || reorder.over.below !== below)
      setReorder({ ...reorder, over: { id, below } });
  };

  return (
    <ul className={css.rows} data-testid="layer-rows">
      {devices.map((device) => {
        const line =
          reorder && reorder.over?.id === device.id && reorder.id !== device.id
            ? reorder.over.below
              ? "below"
              : "above"
            : undefined;
        return (
          <li
            key={device.id}
            className={css.row}
            data-selected={selectedId === device.id || undefined}
            data-hidden={device.visible === false || undefined}
            data-locked={device.locked || undefined}
            data-dragging={reorder?.id === device.id || undefined}
            data-line={line}
            data-testid="layer-row"
            draggable={renaming !== device.id}
            onClick={() => editorStore.getState().select(device.id)}
            onDoubleClick={() => setRenaming(device.id)}
            onContextMenu={(e) => {
              e.preventDefault();
              editorStore.getState().select(device.id);
              openMenu(e.clientX, e.clientY, device.id);
            }}
            onDragStart={(e) => {
              e.dataTransfer.setData("text/plain", device.id);
              e.dataTransfer.effectAllowed = "move";
              setReorder({ id: device.id, over: null });
            }}
            onDragOver={(e) => over(e, device.id)}
            onDrop={(e) => {
              if (!reorder) return;
              e.preventDefault();
              const box = e.currentTarget.getBoundingClientRect();
              drop(device.id, inLowerHalf(e.clientY, box.top, box.height));
              setReorder(null);
            }}
            onDragEnd={() => setReorder(null)}
          >
            <Smartphone size={14} className={css.rowIcon} aria-hidden />
            <LayerName
              key={`${device.id}|${renaming === device.id}`}
              device={device}
              editing={renaming === device.id}
              onDone={() => setRenaming(null)}
            />
            {renaming !== device.id && <RowActions device={device} />}
            <RowStates device={device} />
          </li>
        );
      })}
    </ul>
  );
}
