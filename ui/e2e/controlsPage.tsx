/**
 * The shared editor controls on one page, each bound to a part of the default project through
 * the real editor store. The store is reachable as `window.__controls.editor`.
 */
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Camera, Lightbulb, Palette } from "lucide-react";
import "../editor/theme";
import { useEditorStore } from "../bindings/stores";
import { editorStore } from "../model/editorStore";
import { lightTargetId } from "../model/animation";
import { backgroundOfType, type BackgroundType } from "../model/project";
import { useLanguageStore, useTranslate } from "../editor/language";
import {
  ColorRow,
  ColorSwatch,
  KeyframeToggle,
  NumberField,
  OnOffSwitch,
  Section,
  Select,
} from "../editor/controls";
import styles from "./controlsPage.module.css";
import { LIGHT_PRESETS } from "../model/lightPresets";

const BACKGROUND_TYPES: Array<[BackgroundType, string]> = [
  ["transparent", "Transparente"],
  ["color", "Cor sólida"],
  ["gradient", "Degradê"],
  ["image", "Imagem"],
];

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className={styles.row}>
      <span className={styles.rowLabel}>{label}</span>
      {children}
    </div>
  );
}

function DevicePanel() {
  const t = useTranslate();
  const device = useEditorStore((s) => s.project.devices[0]);
  const update = editorStore.getState().updateDevice;
  return (
    <Section title={t("Aparência")} icon={<Palette size={14} />}>
      <Row label={t("Opacidade")}>
        <div data-testid="opacity" className={styles.grow}>
          <NumberField
            value={device.opacity * 100}
            onChange={(v) => update(device.id, { opacity: v / 100 })}
            min={0}
            max={100}
            step={1}
            precision={0}
            suffix="%"
            historyLabel="opacidade do device"
          />
        </div>
        <KeyframeToggle targetId={device.id} path="opacity" />
      </Row>
      <Row label={t("Clay")}>
        <OnOffSwitch
          value={device.clay}
          onChange={(clay) => update(device.id, { clay })}
          historyLabel="clay"
          label={t("Clay")}
        />
        {device.clay && (
          <ColorSwatch
            color={device.clayColor}
            onChange={(clayColor) => update(device.id, { clayColor })}
            historyLabel="cor do clay"
          />
        )}
      </Row>
    </Section>
  );
}

function CameraPanel() {
  const t = useTranslate();
  const camera = useEditorStore((s) => s.project.camera);
  const background = useEditorStore((s) => s.project.background);
  const { updateCamera, setBackground } = editorStore.getState();
  return (
    <Section
      title={t("Câmera")}
      icon={<Camera size={14} />}
      actions={
        <button type="button" className={styles.action}>
          {t("Zerar")}
        </button>
      }
    >
      <Row label={t("Posição")}>
        {(["X", "Y", "Z"] as const).map((glyph, i) => (
          <div key={glyph} data-testid={`camera-${glyph}`} className={styles.grow}>
            <NumberField
              glyph={glyph}
              value={camera.position[i]}
              onChange={(v) =>
                updateCamera({
                  position: camera.position.map((p, j) =>
                    j === i ? v : p,
                  ) as typeof camera.position,
                })
              }
              step={0.5}
              dense
            />
          </div>
        ))}
        <KeyframeToggle targetId="camera" group="position" />
      </Row>
      <Row label={t("Campo de visão")}>
        <div data-testid="fov" className={styles.grow}>
          <NumberField
            value={camera.fov}
            onChange={(fov) => updateCamera({ fov })}
            min={5}
            max={140}
            step={1}
            precision={0}
            suffix="°"
          />
        </div>
        <KeyframeToggle targetId="camera" path="fov" />
      </Row>
      <Select
        label={t("Fundo")}
        title={t("Fundo")}
        value={background.type}
        options={BACKGROUND_TYPES.map(([value, label]) => ({ value, label: t(label) }))}
        onChange={(type) => setBackground(backgroundOfType(type, background))}
        historyLabel="fundo"
      />
      <Row label={t("Tamanho")}>
        <div className={styles.grow}>
          <NumberField value={12.5} onChange={() => {}} disabled historyLabel={null} />
        </div>
      </Row>
    </Section>
  );
}

function LightPanel() {
  const t = useTranslate();
  const light = useEditorStore((s) => s.project.lights[0]);
  const update = editorStore.getState().updateLight;
  return (
    <Section title={t(light.name)} icon={<Lightbulb size={14} />}>
      <Row label={t("Direção")}>
        <div data-testid="azimuth" className={styles.grow}>
          <NumberField
            glyph={t("Az")}
            value={light.azimuth}
            onChange={(azimuth) => update(light.id, { azimuth })}
            step={1}
            precision={0}
            suffix="°"
            historyLabel="azimute da luz"
          />
        </div>
        <KeyframeToggle targetId={lightTargetId(light.id)} group="direction" />
      </Row>
      <div data-testid="light-color">
        <ColorRow
          label={t("Cor")}
          color={light.color}
          onChange={(color) => update(light.id, { color })}
          presets={LIGHT_PRESETS.map(({ name, hex }) => ({ name: t(name), hex }))}
          historyLabel="cor da luz"
        />
      </div>
    </Section>
  );
}

function LanguageToggle() {
  const idioma = useLanguageStore((s) => s.idioma);
  const definirIdioma = useLanguageStore((s) => s.definirIdioma);
  return (
    <OnOffSwitch
      value={idioma === "en"}
      onChange={(en) => definirIdioma(en ? "en" : "pt")}
      historyLabel={null}
      label="English"
    />
  );
}

function Gallery() {
  return (
    <div className={styles.page}>
      <div className={styles.note}>
        English <LanguageToggle />
      </div>
      <aside className={styles.inspector}>
        <DevicePanel />
        <CameraPanel />
        <LightPanel />
      </aside>
    </div>
  );
}

(window as unknown as Record<string, unknown>).__controls = { editor: editorStore };

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Gallery />
  </StrictMode>,
);
