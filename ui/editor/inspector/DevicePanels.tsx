import {
  AlignCenterHorizontal,
  AlignCenterVertical,
  AlignEndHorizontal,
  AlignEndVertical,
  AlignStartHorizontal,
  AlignStartVertical,
  Move3d,
  RectangleHorizontal,
  RectangleVertical,
  type LucideIcon,
} from "lucide-react";
import { useEditorStore } from "../../bindings/stores";
import { alignedPosition, type AlignAxis, type AlignMode } from "../../model/alignment";
import { findDeviceModel } from "../../model/catalog";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import type { Orientation } from "../../model/project";
import { Section, sceneOf, sceneRecord, useScene } from "../controls";
import { useTranslate } from "../language";
import { AppearancePanel } from "./AppearancePanel";
import { Caption, Row, SceneNumberField, TripleRow } from "./fields";
import css from "./panels.module.css";
import cardCss from "./DevicePanels.module.css";

/** The "Estilo" tab of a device: its card, where it stands and how it looks. */
export function DevicePanels({ deviceId }: { deviceId: string }) {
  return (
    <>
      <DeviceCard deviceId={deviceId} />
      <TransformPanel deviceId={deviceId} />
      <AppearancePanel deviceId={deviceId} />
    </>
  );
}

const ORIENTATIONS: Array<{ value: Orientation; title: string; Icon: LucideIcon }> = [
  { value: "portrait", title: "Retrato", Icon: RectangleVertical },
  { value: "landscape", title: "Paisagem", Icon: RectangleHorizontal },
];

function DeviceCard({ deviceId }: { deviceId: string }) {
  const t = useTranslate();
  const modelId = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId)?.modelId);
  const orientation = useEditorStore(
    (s) => s.project.devices.find((d) => d.id === deviceId)?.orientation,
  );
  const model = modelId ? findDeviceModel(modelId) : undefined;
  const choose = (value: Orientation) => {
    if (value === orientation) return;
    undoable(editorStore, "orientação", (s) => s.updateDevice(deviceId, { orientation: value }));
  };
  return (
    <div className={cardCss.card} data-testid="device-card">
      <div className={cardCss.name}>{model?.name ?? modelId}</div>
      <div className={css.iconStrip}>
        {ORIENTATIONS.map(({ value, title, Icon }) => (
          <button
            key={value}
            type="button"
            className={css.iconButton}
            title={t(title)}
            aria-label={t(title)}
            aria-pressed={orientation === value}
            onClick={() => choose(value)}
          >
            <Icon size={14} aria-hidden />
          </button>
        ))}
      </div>
    </div>
  );
}

const ALIGNMENTS: Array<{ label: string; axis: AlignAxis; mode: AlignMode; Icon: LucideIcon }> = [
  { label: "Esquerda", axis: "x", mode: 0, Icon: AlignStartVertical },
  { label: "Centro", axis: "x", mode: 0.5, Icon: AlignCenterVertical },
  { label: "Direita", axis: "x", mode: 1, Icon: AlignEndVertical },
  { label: "Topo", axis: "y", mode: 0, Icon: AlignStartHorizontal },
  { label: "Meio", axis: "y", mode: 0.5, Icon: AlignCenterHorizontal },
  { label: "Base", axis: "y", mode: 1, Icon: AlignEndHorizontal },
];

/** Moves the device so its picture meets an edge or the middle of the output frame. */
function align(deviceId: string, axis: AlignAxis, mode: AlignMode): void {
  const state = editorStore.getState();
  const scene = sceneOf(state);
  const device = scene.devices.find((d) => d.id === deviceId);
  const model = device && findDeviceModel(device.modelId);
  if (!device || !model) return;
  const position = alignedPosition(
    {
      camera: scene.camera,
      device,
      body: model.body,
      output: { width: state.project.outputWidth, height: state.project.outputHeight },
    },
    axis,
    mode,
  );
  if (position)
    undoable(editorStore, "alinhar device", (s) => s.updateDevice(deviceId, { position }));
}

function TransformPanel({ deviceId }: { deviceId: string }) {
  const t = useTranslate();
  const untouched = useScene((scene) => {
    const d = sceneRecord(scene, deviceId) as
      { position: number[]; rotation: number[]; scale: number } | undefined;
    return (
      !d || (d.position.every((v) => v === 0) && d.rotation.every((v) => v === 0) && d.scale === 1)
    );
  });
  const reset = () =>
    undoable(editorStore, "reset transform", (s) =>
      s.updateDevice(deviceId, { position: [0, 0, 0], rotation: [0, 0, 0], scale: 1 }),
    );
  return (
    <Section
      title={t("Transformar")}
      icon={<Move3d size={14} />}
      actions={
        <button
          type="button"
          className={css.textButton}
          title={t("Zerar posição, rotação e escala")}
          disabled={untouched}
          onClick={reset}
        >
          {t("Zerar")}
        </button>
      }
    >
      <Caption>{t("Posição")}</Caption>
      <TripleRow targetId={deviceId} field="position" group="position" step={0.2} />
      <Caption>{t("Alinhamento")}</Caption>
      <Row>
        <div className={css.iconStrip} data-testid="alignment">
          {ALIGNMENTS.map(({ label, axis, mode, Icon }, i) => (
            <FragmentWithGap key={label} gap={i === 3}>
              <button
                type="button"
                className={css.iconButton}
                title={t(label)}
                aria-label={t(label)}
                onClick={() => align(deviceId, axis, mode)}
              >
                <Icon size={14} aria-hidden />
              </button>
            </FragmentWithGap>
          ))}
        </div>
      </Row>
      <Caption>{t("Rotação")}</Caption>
      <TripleRow
        targetId={deviceId}
        field="rotation"
        group="rotation"
        step={1}
        precision={1}
        suffix="°"
      />
      <Row keyframe={{ targetId: deviceId, group: "scale" }}>
        <SceneNumberField
          targetId={deviceId}
          path="scale"
          factor={100}
          label={t("Escala")}
          step={1}
          precision={0}
          min={1}
          max={300}
          suffix="%"
        />
      </Row>
    </Section>
  );
}

/** The alignment strip keeps the horizontal and vertical trios a little apart. */
function FragmentWithGap({ gap, children }: { gap: boolean; children: React.ReactNode }) {
  return (
    <>
      {gap && <span className={css.gap} aria-hidden />}
      {children}
    </>
  );
}
