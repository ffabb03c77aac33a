import { Copy, Eye, EyeOff, Smartphone, Trash2 } from "lucide-react";
import { useState, type DragEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { useEditorStore } from "../../bindings/stores";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import { layerOrder } from "../../model/layerOrder";
import type { Device } from "../../model/project";
import { useAction } from "../actions";
import { useTranslate } from "../language";
import { openMenu } from "../menus";
import { inLowerHalf, layerDropIndex } from "./layerDrop";
import css from "./FilePanel.module.css";

interface Reorder {
  /** The dragged row's device. */
  id: string;
  /** The row under the pointer and which half of it. */
  over: { id: string; below: boolean } | null;
}

function RowActions({ device }: { device: Device }) {
  const t = useTranslate();
  const visibility = useAction("toggleVisible", device.id);
  const duplicate = useAction("duplicate", device.id);
  const remove = useAction("removeDevice", device.id);
  const hidden = device.visible === false;
  const stop = (e: React.MouseEvent) => e.stopPropagation();
  return (
    <span className={css.rowActions} onClick={stop}>
      <button
        type="button"
        className={css.rowButton}
        title={hidden ? t("Mostrar") : t("Ocultar")}
        aria-label={hidden ? t("Mostrar") : t("Ocultar")}
        onClick={visibility.run}
      >
        {hidden ? <EyeOff size={13} /> : <Eye size={13} />}
      </button>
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
        className={css.rowButton}
        title={remove.enabled ? t("Remover") : t("A cena precisa de ao menos um aparelho")}
        aria-label={t("Remover")}
        disabled={!remove.enabled}
        onClick={remove.run}
      >
        <Trash2 size={13} />
      </button>
    </span>
  );
}

/** The devices front first; rows select, open their menu, and reorder by dragging. */
export function LayerList() {
  const devices = useEditorStore(useShallow((s) => layerOrder(s.project.devices)));
  const selectedId = useEditorStore((s) => s.selectedId);
  const [reorder, setReorder] = useState<Reorder | null>(null);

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
            data-dragging={reorder?.id === device.id || undefined}
            data-line={line}
            data-testid="layer-row"
            draggable
            onClick={() => editorStore.getState().select(device.id)}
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
            <span className={css.rowName}>{device.name}</span>
            {device.visible === false && (
              <EyeOff size={13} className={css.hiddenMark} aria-hidden />
            )}
            <RowActions device={device} />
          </li>
        );
      })}
    </ul>
  );
}
