import { useState } from "react";
import { Palette } from "lucide-react";
import { useEditorStore } from "../../bindings/stores";
import { findDeviceModel, type DeviceModel } from "../../model/catalog";
import { undoable } from "../../model/edits";
import { editorStore, type DevicePatch } from "../../model/editorStore";
import { ColorPicker, ColorSwatch, OnOffSwitch, Section, useSceneNumber } from "../controls";
import { useTranslate } from "../language";
import { Caption, Row, SceneNumberField } from "./fields";
import { LID_STOPS, lidStopAt, sameColor } from "./values";
import css from "./panels.module.css";
import tileCss from "./AppearancePanel.module.css";

const BLOCK_HEIGHT = 44;
const BLOCK_MIN_WIDTH = 10;

const update = (deviceId: string, patch: DevicePatch) =>
  editorStore.getState().updateDevice(deviceId, patch);

export function AppearancePanel({ deviceId }: { deviceId: string }) {
  const t = useTranslate();
  const color = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId)?.color);
  const clay = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId)?.clay);
  const clayColor = useEditorStore(
    (s) => s.project.devices.find((d) => d.id === deviceId)?.clayColor,
  );
  const shadow = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId)?.shadow);
  const glass = useEditorStore(
    (s) => s.project.devices.find((d) => d.id === deviceId)?.glassReflections,
  );
  const modelId = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId)?.modelId);
  const model = modelId ? findDeviceModel(modelId) : undefined;
  if (!model || color === undefined) return null;

  return (
    <Section title={t("Aparência")} icon={<Palette size={14} />}>
      <Caption>{t("Cor do corpo")}</Caption>
      <ColorTiles deviceId={deviceId} model={model} color={color} clay={!!clay} />
      <Row keyframe={{ targetId: deviceId, group: "opacity" }}>
        <SceneNumberField
          targetId={deviceId}
          path="opacity"
          factor={100}
          label={t("Opacidade")}
          step={1}
          precision={0}
          min={0}
          max={100}
          suffix="%"
          historyLabel="opacidade do device"
        />
      </Row>
      <Row>
        <div className={css.labelled}>
          <span>{t("Clay")}</span>
          {clay && (
            <ColorSwatch
              color={clayColor!}
              title={t("Cor do clay")}
              historyLabel="cor do clay"
              onChange={(hex) => update(deviceId, { clayColor: hex })}
            />
          )}
          <OnOffSwitch
            label={t("Clay")}
            value={!!clay}
            historyLabel="clay"
            onChange={(on) => update(deviceId, { clay: on })}
          />
        </div>
      </Row>
      <Row>
        <div className={css.labelled}>
          <span>{t("Sombra")}</span>
          <OnOffSwitch
            label={t("Sombra")}
            value={shadow !== "none"}
            historyLabel="sombra"
            onChange={(on) => update(deviceId, { shadow: on ? "soft" : "none" })}
          />
        </div>
      </Row>
      <Row>
        <div className={css.labelled}>
          <span>{t("Reflexos do vidro")}</span>
          <OnOffSwitch
            label={t("Reflexos do vidro")}
            value={!!glass}
            historyLabel="reflexos do vidro"
            onChange={(on) => update(deviceId, { glassReflections: on })}
          />
        </div>
      </Row>
      {model.hinge && <LidRows deviceId={deviceId} />}
    </Section>
  );
}

function ColorTiles({
  deviceId,
  model,
  color,
  clay,
}: {
  deviceId: string;
  model: DeviceModel;
  color: string;
  clay: boolean;
}) {
  const t = useTranslate();
  const [pickerAt, setPickerAt] = useState<HTMLButtonElement | null>(null);
  const custom = !model.colors.some((c) => sameColor(c.hex, color));
  const { width, height } = model.body;
  const blockWidth = Math.max(BLOCK_MIN_WIDTH, (BLOCK_HEIGHT * width) / Math.max(height, 0.01));
  const choose = (hex: string) => {
    if (sameColor(hex, color)) return;
    undoable(editorStore, "cor do device", () => update(deviceId, { color: hex }));
  };
  return (
    <div className={tileCss.tiles} data-testid="color-tiles">
      {model.colors.map((c) => (
        <button
          key={c.hex}
          type="button"
          className={tileCss.tile}
          title={t(c.name)}
          aria-pressed={!clay && sameColor(c.hex, color)}
          onClick={() => choose(c.hex)}
        >
          <span
            className={tileCss.block}
            style={{
              width: Math.min(blockWidth, 96),
              height: BLOCK_HEIGHT,
              borderRadius: Math.min(10, blockWidth / 5),
              backgroundColor: c.hex,
            }}
            aria-hidden
          />
          <span className={tileCss.name}>{t(c.name)}</span>
        </button>
      ))}
      <button
        type="button"
        className={tileCss.tile}
        title={t("Cor customizada")}
        aria-pressed={!clay && custom}
        aria-haspopup="dialog"
        aria-expanded={pickerAt !== null}
        onClick={(e) => setPickerAt(pickerAt ? null : e.currentTarget)}
      >
        <span
          className={`${tileCss.block} ${tileCss.customBlock}`}
          style={{
            width: Math.min(blockWidth, 96),
            height: BLOCK_HEIGHT,
            borderRadius: Math.min(10, blockWidth / 5),
            backgroundColor: custom ? color : undefined,
            backgroundImage: custom ? "none" : undefined,
          }}
          aria-hidden
        />
        <span className={tileCss.name}>{t("Cor customizada")}</span>
      </button>
      {pickerAt && (
        <ColorPicker
          color={color}
          historyLabel="cor do device"
          presets={model.colors.map((c) => ({ hex: c.hex, name: t(c.name) }))}
          onChange={(hex) => update(deviceId, { color: hex })}
          anchor={pickerAt}
          onClose={() => setPickerAt(null)}
        />
      )}
    </div>
  );
}

function LidRows({ deviceId }: { deviceId: string }) {
  const t = useTranslate();
  const lid = useSceneNumber(deviceId, "lidOpen");
  const stop = lidStopAt(lid);
  return (
    <>
      <Row keyframe={{ targetId: deviceId, group: "lidOpen" }}>
        <SceneNumberField
          targetId={deviceId}
          path="lidOpen"
          factor={100}
          label={t("Tampa")}
          step={1}
          precision={0}
          min={0}
          max={100}
          suffix="%"
          historyLabel="tampa"
        />
      </Row>
      <Row>
        <div className={css.buttonRow}>
          {LID_STOPS.map((s) => (
            <button
              key={s.label}
              type="button"
              className={css.textButton}
              aria-pressed={stop === s.value}
              onClick={() =>
                undoable(editorStore, "tampa", () => update(deviceId, { lidOpen: s.value }))
              }
            >
              {t(s.label)}
            </button>
          ))}
        </div>
      </Row>
    </>
  );
}
