import { UNREADABLE_COLOR } from "../../model/files/normalize";
import { useState } from "react";
import { Image as ImageIcon, Video } from "lucide-react";
import { useEditorStore } from "../../bindings/stores";
import { BACKGROUND_TARGET, CAMERA_TARGET } from "../../model/animationTypes";
import { undoable } from "../../model/edits";
import { editorStore } from "../../model/editorStore";
import { DEFAULT_ORBIT, orbitToPose } from "../../model/orbit";
import { backgroundOfType, type Background, type BackgroundType } from "../../model/project";
import { pickImage } from "../../shell";
import { ColorRow, Section, Select, sceneOf, useScene } from "../controls";
import { useTranslate } from "../language";
import { Caption, Row, SceneNumberField, TripleRow } from "./fields";
import css from "./panels.module.css";
import bgCss from "./ScenePanels.module.css";

/** The "Estilo" tab with nothing selected: the camera and the background. */
export function ScenePanels() {
  return (
    <>
      <CameraPanel />
      <BackgroundPanel />
    </>
  );
}

function CameraPanel() {
  const t = useTranslate();
  const reset = () =>
    undoable(editorStore, "reset camera", (s) => s.updateCamera(orbitToPose(DEFAULT_ORBIT)));
  return (
    <Section
      title={t("Câmera")}
      icon={<Video size={14} />}
      actions={
        <button type="button" className={css.textButton} onClick={reset}>
          {t("Zerar")}
        </button>
      }
    >
      <Caption>{t("Posição")}</Caption>
      <TripleRow targetId={CAMERA_TARGET} field="position" group="position" step={0.5} />
      <Caption>{t("Rotação")}</Caption>
      <TripleRow
        targetId={CAMERA_TARGET}
        field="rotation"
        group="rotation"
        step={1}
        precision={1}
        suffix="°"
      />
      <Row keyframe={{ targetId: CAMERA_TARGET, group: "fov" }}>
        <SceneNumberField
          targetId={CAMERA_TARGET}
          path="fov"
          label={t("Campo de visão")}
          step={1}
          precision={0}
          min={5}
          max={140}
          suffix="°"
        />
      </Row>
    </Section>
  );
}

const TYPES: Array<{ value: BackgroundType; label: string }> = [
  { value: "transparent", label: "Transparente" },
  { value: "color", label: "Cor sólida" },
  { value: "gradient", label: "Degradê" },
  { value: "image", label: "Imagem" },
];

/** Every background edit is one "fundo" step of its own. */
const setBackground = (background: Background) =>
  undoable(editorStore, "fundo", (s) => s.setBackground(background));

/** The background as shown: animated colours and angle at the playhead, the rest as stored. */
const shownBackground = () => sceneOf(editorStore.getState()).background;

function BackgroundPanel() {
  const t = useTranslate();
  const type = useEditorStore((s) => s.project.background.type);
  const [error, setError] = useState<string | null>(null);

  const choose = async () => {
    setError(null);
    let src: string | null;
    try {
      src = await pickImage(t("Escolher imagem…"), t("Imagens"));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      return;
    }
    if (!src) return;
    const now = editorStore.getState().project.background;
    setBackground({ type: "image", src, blur: now.type === "image" ? now.blur : 0 });
  };

  const changeType = (next: BackgroundType) => {
    setError(null);
    editorStore.getState().setBackground(backgroundOfType(next, shownBackground()));
    if (next === "image") void choose();
  };

  return (
    <Section title={t("Fundo")} icon={<ImageIcon size={14} />}>
      <Select
        value={type}
        title={t("Fundo")}
        options={TYPES.map((o) => ({ value: o.value, label: t(o.label) }))}
        historyLabel="fundo"
        onChange={changeType}
      />
      {type === "color" && <ColorField field="color" label="Cor" />}
      {type === "gradient" && (
        <>
          <ColorField field="from" label="De" />
          <ColorField field="to" label="Até" />
          <Row keyframe={{ targetId: BACKGROUND_TARGET, group: "angle" }}>
            <GradientAngle />
          </Row>
        </>
      )}
      {type === "image" && <ImageFields onPick={() => void choose()} />}
      {error && (
        <p className={css.error} role="alert">
          {t(error)}
        </p>
      )}
    </Section>
  );
}

function ColorField({ field, label }: { field: "color" | "from" | "to"; label: string }) {
  const t = useTranslate();
  const color = useScene((scene) => {
    const bg = scene.background as unknown as Record<string, string>;
    return bg[field] ?? UNREADABLE_COLOR;
  });
  return (
    <Row keyframe={{ targetId: BACKGROUND_TARGET, group: field }}>
      <ColorRow
        label={t(label)}
        color={color}
        historyLabel="fundo"
        onChange={(hex) =>
          editorStore.getState().setBackground({ ...shownBackground(), [field]: hex } as Background)
        }
      />
    </Row>
  );
}

function GradientAngle() {
  const t = useTranslate();
  return (
    <SceneNumberField
      targetId={BACKGROUND_TARGET}
      path="angle"
      label={t("Ângulo")}
      historyLabel="fundo"
      step={2}
      precision={0}
      min={0}
      max={360}
      suffix="°"
      readValue={(scene) => (scene.background.type === "gradient" ? scene.background.angle : 0)}
      write={(angle) => {
        const bg = shownBackground();
        if (bg.type === "gradient") setBackground({ ...bg, angle });
      }}
    />
  );
}

function ImageFields({ onPick }: { onPick(): void }) {
  const t = useTranslate();
  const src = useEditorStore((s) =>
    s.project.background.type === "image" ? s.project.background.src : "",
  );
  return (
    <>
      <div className={bgCss.imageRow}>
        <div className={bgCss.thumb} data-testid="background-thumbnail">
          {src && <img src={src} alt="" />}
        </div>
        <button type="button" className={css.textButton} onClick={onPick}>
          {t(src ? "Trocar imagem…" : "Escolher imagem…")}
        </button>
      </div>
      <Row>
        <SceneNumberField
          targetId={BACKGROUND_TARGET}
          path="blur"
          label={t("Desfoque")}
          historyLabel="fundo"
          step={1}
          precision={0}
          min={0}
          max={100}
          readValue={(scene) => (scene.background.type === "image" ? scene.background.blur : 0)}
          write={(blur) => {
            const bg = shownBackground();
            if (bg.type === "image") setBackground({ ...bg, blur });
          }}
        />
      </Row>
    </>
  );
}
