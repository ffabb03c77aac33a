import {
  Camera,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  Diamond,
  Laptop,
  Monitor,
  Smartphone,
  Sun,
  Tablet,
  Watch,
} from "lucide-react";
import { memo } from "react";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import { getDeviceModel } from "../../model/catalog";
import { useTranslate } from "../language";
import type { RowKind } from "./model/rows";
import { toggleGroup, toggleRow, toggleSection } from "./model/view";
import { activateLane, timelineView } from "./timelineView";
import css from "./timeline.module.css";

function Chevron({ open, title, onToggle }: { open: boolean; title: string; onToggle(): void }) {
  return (
    <button
      type="button"
      className={css.chevron}
      title={title}
      aria-label={title}
      aria-expanded={open}
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
    >
      {open ? <ChevronDown size={13} /> : <ChevronRight size={13} />}
    </button>
  );
}

function DeviceIcon({ modelId }: { modelId: string }) {
  let category = "phone";
  try {
    category = getDeviceModel(modelId).category;
  } catch {
    // A model this catalog lacks still gets an icon.
  }
  const Icon =
    { tablet: Tablet, laptop: Laptop, watch: Watch, desktop: Monitor }[category] ?? Smartphone;
  return <Icon size={14} />;
}

export const TargetLabel = memo(function TargetLabel(props: {
  rowId: string;
  name: string;
  kind: RowKind;
  modelId?: string;
  expanded: boolean;
  lit: boolean;
}) {
  const t = useTranslate();
  const toggle = () => {
    const selected = editorStore.getState().selectedId;
    timelineView.setState((v) => toggleRow(v, props.rowId, props.expanded, selected));
  };
  return (
    <div
      className={
        props.lit
          ? `${css.label} ${css.targetLabel} ${css.labelLit}`
          : `${css.label} ${css.targetLabel}`
      }
      data-label
      data-testid={`timeline-row-${props.rowId}`}
      onClick={() => activateLane({ rowId: props.rowId })}
    >
      <Chevron
        open={props.expanded}
        title={props.expanded ? t("Recolher") : t("Expandir")}
        onToggle={toggle}
      />
      <span className={css.kindIcon}>
        {props.kind === "camera" ? (
          <Camera size={14} />
        ) : props.kind === "light" ? (
          <Sun size={14} />
        ) : (
          <DeviceIcon modelId={props.modelId ?? ""} />
        )}
      </span>
      {/* Camera and stored light names ("Luz 1") are dictionary texts; device names are not. */}
      <span className={css.name}>{props.kind === "device" ? props.name : t(props.name)}</span>
    </div>
  );
});

export const SectionLabel = memo(function SectionLabel(props: {
  rowId: string;
  name: string;
  expanded: boolean;
}) {
  const t = useTranslate();
  const toggle = () => timelineView.setState((v) => toggleSection(v, props.rowId, props.name));
  return (
    <div className={`${css.label} ${css.sectionLabel}`} data-label onClick={toggle}>
      <Chevron
        open={props.expanded}
        title={props.expanded ? t("Recolher") : t("Expandir")}
        onToggle={toggle}
      />
      <span className={css.name}>{t(props.name)}</span>
    </div>
  );
});

/** A group row, or one path of an expanded group (`path` given). */
export const GroupLabel = memo(function GroupLabel(props: {
  rowId: string;
  targetId: string;
  groupId: string;
  label: string;
  path?: string;
  expandable: boolean;
  expanded: boolean;
  hasPrev: boolean;
  hasKeyframeNow: boolean;
  hasNext: boolean;
  value?: string;
  lit: boolean;
  inSection: boolean;
}) {
  const t = useTranslate();
  const { rowId, targetId, groupId, path } = props;
  const seek = (direction: number) =>
    editorStore.getState().seekKeyframe(targetId, groupId, direction, path);
  const toggleKey = () =>
    undoable(editorStore, "keyframe", (s) =>
      path === undefined
        ? s.toggleKeyframeGroup(targetId, groupId)
        : s.toggleKeyframeProperty(targetId, path),
    );
  const classes = [css.label, path === undefined ? css.groupLabel : css.pathLabel];
  if (props.inSection) classes.push(css.inSection);
  if (props.lit) classes.push(css.labelLit);
  return (
    <div
      className={classes.join(" ")}
      data-label
      data-testid={`timeline-group-${targetId}-${groupId}${path ? `-${path}` : ""}`}
      onClick={() => activateLane({ rowId, groupId, targetId, path })}
    >
      {path === undefined &&
        (props.expandable ? (
          <Chevron
            open={props.expanded}
            title={props.expanded ? t("Recolher propriedades") : t("Ver propriedades separadas")}
            onToggle={() => timelineView.setState((v) => toggleGroup(v, targetId, groupId))}
          />
        ) : (
          <span className={css.chevronSpace} />
        ))}
      <span className={path === undefined ? css.groupName : css.pathName}>{t(props.label)}</span>
      <span className={css.keyButtons} onClick={(e) => e.stopPropagation()}>
        <button
          type="button"
          className={css.seek}
          title={t("Keyframe anterior")}
          aria-label={t("Keyframe anterior")}
          disabled={!props.hasPrev}
          onClick={() => seek(-1)}
        >
          <ChevronLeft size={12} />
        </button>
        <button
          type="button"
          className={props.hasKeyframeNow ? `${css.keyToggle} ${css.keyOn}` : css.keyToggle}
          title={props.hasKeyframeNow ? t("Remover keyframe") : t("Criar keyframe")}
          aria-label={props.hasKeyframeNow ? t("Remover keyframe") : t("Criar keyframe")}
          aria-pressed={props.hasKeyframeNow}
          onClick={toggleKey}
        >
          <Diamond size={11} fill={props.hasKeyframeNow ? "currentColor" : "none"} />
        </button>
        <button
          type="button"
          className={css.seek}
          title={t("Próximo keyframe")}
          aria-label={t("Próximo keyframe")}
          disabled={!props.hasNext}
          onClick={() => seek(1)}
        >
          <ChevronRight size={12} />
        </button>
      </span>
      {props.value !== undefined && <span className={css.value}>{props.value}</span>}
    </div>
  );
});
