import { Sun } from "lucide-react";
import { useEditorStore } from "../../bindings/stores";
import { lightTargetId } from "../../model/animation";
import { editorStore } from "../../model/editorStore";
import { ColorRow, Section } from "../controls";
import { useTranslate } from "../language";
import { Caption, Row, SceneNumberField } from "./fields";
import { lightSizeFromPercent } from "./values";
import css from "./panels.module.css";
import { LIGHT_PRESETS } from "../../model/lightPresets";

/** One light: where it comes from, how strong and how large it is, and its colour. */
export function LightPanel({ lightId }: { lightId: string }) {
  const t = useTranslate();
  const target = lightTargetId(lightId);
  const name = useEditorStore((s) => s.project.lights.find((l) => l.id === lightId)?.name);
  const color = useEditorStore((s) => s.project.lights.find((l) => l.id === lightId)?.color);
  if (name === undefined || color === undefined) return null;
  return (
    <Section title={t(name)} icon={<Sun size={14} />}>
      <Caption>{t("Direção")}</Caption>
      <Row keyframe={{ targetId: target, group: "direction" }}>
        <div className={css.pair}>
          <SceneNumberField
            targetId={target}
            path="azimuth"
            glyph={t("Az")}
            title={t("Azimute")}
            step={1}
            precision={0}
            suffix="°"
            historyLabel="azimute da luz"
            dense
          />
          <SceneNumberField
            targetId={target}
            path="elevation"
            glyph={t("El")}
            title={t("Elevação")}
            step={1}
            precision={0}
            min={-90}
            max={90}
            suffix="°"
            historyLabel="elevação da luz"
            dense
          />
        </div>
      </Row>
      <Row keyframe={{ targetId: target, group: "intensity" }}>
        <SceneNumberField
          targetId={target}
          path="intensity"
          factor={100}
          label={t("Intensidade")}
          step={1}
          precision={0}
          min={0}
          max={300}
          suffix="%"
          historyLabel="intensidade da luz"
        />
      </Row>
      <Row keyframe={{ targetId: target, group: "size" }}>
        <SceneNumberField
          targetId={target}
          path="size"
          factor={100}
          toStored={lightSizeFromPercent}
          label={t("Tamanho")}
          step={2}
          precision={0}
          min={15}
          max={300}
          suffix="%"
          historyLabel="tamanho da luz"
        />
      </Row>
      <Row>
        <ColorRow
          label={t("Cor")}
          color={color}
          historyLabel="cor da luz"
          presets={LIGHT_PRESETS.map((p) => ({ hex: p.hex, name: t(p.name) }))}
          onChange={(hex) => editorStore.getState().updateLight(lightId, { color: hex })}
        />
      </Row>
    </Section>
  );
}
