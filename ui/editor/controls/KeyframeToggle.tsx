import { useEditorStore } from "../../bindings/stores";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import type { TargetId } from "../../model/animationTypes";
import { useTranslate } from "../language";
import { keyedAtPlayhead, togglePaths } from "./keyframeState";
import styles from "./KeyframeToggle.module.css";

export interface KeyframeToggleProps {
  targetId: TargetId;
  /** One property path ("position.1"); keys that path alone. */
  path?: string;
  /** A property group ("position"); keys all its paths together. Used when no path is given. */
  group?: string;
  disabled?: boolean;
}

/**
 * The small diamond after a field: filled when the playhead's frame holds a key of the path (or
 * of any path of the group), and a click keys or un-keys that frame as one undo step.
 */
export function KeyframeToggle({ targetId, path, group, disabled = false }: KeyframeToggleProps) {
  const t = useTranslate();
  const keyed = useEditorStore((s) =>
    keyedAtPlayhead(s.project, s.playhead, targetId, togglePaths(targetId, path, group)),
  );
  const title = t(keyed ? "Remover keyframe" : "Criar keyframe");
  const toggle = () =>
    undoable(editorStore, "keyframe", (s) => {
      if (path !== undefined) s.toggleKeyframeProperty(targetId, path);
      else if (group !== undefined) s.toggleKeyframeGroup(targetId, group);
    });
  return (
    <button
      type="button"
      className={keyed ? `${styles.toggle} ${styles.keyed}` : styles.toggle}
      title={title}
      aria-label={title}
      aria-pressed={keyed}
      disabled={disabled}
      onClick={toggle}
    >
      <span className={styles.diamond} aria-hidden />
    </button>
  );
}
