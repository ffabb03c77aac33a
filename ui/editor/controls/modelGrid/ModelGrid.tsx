import { LoaderCircle } from "lucide-react";
import type { DeviceModel } from "../../../model/catalog";
import { DeviceThumbnail } from "../../../render/turntable/Thumbnails";
import { useTranslate } from "../../language";
import { modelCaption } from "./modelCaption";
import styles from "./ModelGrid.module.css";

export interface ModelGridProps {
  models: readonly DeviceModel[];
  /** The model the grid is choosing for, highlighted. */
  current?: string;
  /** The model whose choice is under way (loading, starting a project), with a spinner. */
  pending: string | null;
  disabled: boolean;
  /** A tile's tooltip, when choosing does more than its name says. */
  tileTitle?: (model: DeviceModel) => string;
  onChoose(model: DeviceModel): void;
  /** Extra class of the list, for its columns and scrolling. */
  className?: string;
}

/** Models as tiles with their turning pictures, names and years; the home screen and the pickers share it. */
export function ModelGrid({
  models,
  current,
  pending,
  disabled,
  tileTitle,
  onChoose,
  className,
}: ModelGridProps) {
  const t = useTranslate();
  return (
    <ul className={className ? `${styles.grid} ${className}` : styles.grid}>
      {models.map((model) => (
        <li key={model.id}>
          <button
            type="button"
            className={styles.tile}
            title={tileTitle?.(model)}
            data-current={model.id === current || undefined}
            data-pending={pending === model.id || undefined}
            aria-current={model.id === current || undefined}
            disabled={disabled}
            onClick={() => onChoose(model)}
          >
            <div className={styles.picture}>
              <DeviceThumbnail entry={model} mark={false} />
            </div>
            {pending === model.id && (
              <LoaderCircle className={styles.spinner} size={18} aria-hidden />
            )}
            <span className={styles.name}>{model.name}</span>
            <span className={styles.caption}>{modelCaption(model, t) || "\u00a0"}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
