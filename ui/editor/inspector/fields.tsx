import type { ReactNode } from "react";
import type { TargetId } from "../../model/animationTypes";
import {
  KeyframeToggle,
  NumberField,
  type NumberFieldProps,
  sceneRecord,
  useScene,
  writeSceneNumber,
} from "../controls";
import { readPath, type EvaluatedScene } from "../../model/animation";
import css from "./panels.module.css";

/** A line of a panel: its controls, then the keyframe toggle of what they animate. */
export function Row({
  children,
  keyframe,
}: {
  children: ReactNode;
  keyframe?: { targetId: TargetId; group?: string; path?: string };
}) {
  return (
    <div className={css.row}>
      <div className={css.rowBody}>{children}</div>
      {keyframe ? <KeyframeToggle {...keyframe} /> : <span className={css.toggleSpace} />}
    </div>
  );
}

/** A small caption above a row ("Posição", "Alinhamento"). */
export function Caption({ children }: { children: ReactNode }) {
  return <div className={css.caption}>{children}</div>;
}

type BoundProps = Omit<NumberFieldProps, "value" | "onChange"> & {
  targetId: TargetId;
  path: string;
  /** Shown value = stored value × factor (percentages). */
  factor?: number;
  /** Turns the shown value back into the stored one; defaults to dividing by the factor. */
  toStored?(shown: number): number;
  /** Replaces the plain write (background fields). */
  write?(stored: number): void;
  /** Replaces the plain read (background fields, which are not read by path). */
  readValue?(scene: EvaluatedScene): number;
};

/** A number field bound to one number of the scene at the playhead. */
export function SceneNumberField({
  targetId,
  path,
  factor = 1,
  toStored,
  write,
  readValue,
  ...field
}: BoundProps) {
  const value = useScene((scene) =>
    readValue ? readValue(scene) : readPath(sceneRecord(scene, targetId), path),
  );
  const onChange = (shown: number) => {
    const stored = toStored ? toStored(shown) : shown / factor;
    if (write) write(stored);
    else writeSceneNumber(targetId, path, stored);
  };
  return <NumberField {...field} value={value * factor} onChange={onChange} />;
}

/** X, Y and Z of a list field in one row, with the group's keyframe toggle. */
export function TripleRow({
  targetId,
  field,
  group,
  ...number
}: Omit<BoundProps, "path" | "glyph"> & { field: string; group: string }) {
  return (
    <Row keyframe={{ targetId, group }}>
      <div className={css.triple}>
        {["X", "Y", "Z"].map((axis, i) => (
          <SceneNumberField
            key={axis}
            {...number}
            targetId={targetId}
            path={`${field}.${i}`}
            glyph={axis}
            dense
          />
        ))}
      </div>
    </Row>
  );
}
