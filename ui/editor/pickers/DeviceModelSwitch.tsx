import { ChevronDown, Smartphone } from "lucide-react";
import { useRef, useState } from "react";
import { useEditorStore } from "../../bindings/stores";
import { findDeviceModel } from "../../model/catalog";
import { selectedDeviceId } from "../actions";
import { editorStore } from "../../model/editorStore";
import { useTranslate } from "../language";
import { ConfirmDialog } from "../modal";
import { ModelPicker } from "./ModelPicker";
import { defaultSwitchSteps, switchModel } from "./modelSwitch";
import styles from "./pickers.module.css";

/** The selected device, else the first one. */
function useSwitchedDevice() {
  return useEditorStore((s) => {
    const id = selectedDeviceId(s);
    return s.project.devices.find((d) => d.id === id) ?? s.project.devices[0];
  });
}

/** The pill above the frame that shows the device's model and opens the model picker. */
export function DeviceModelSwitch() {
  const t = useTranslate();
  const device = useSwitchedDevice();
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const answer = useRef<((yes: boolean) => void) | null>(null);
  if (!device) return null;
  const model = findDeviceModel(device.modelId);

  const choose = (modelId: string) => {
    setLoading(modelId);
    void switchModel(editorStore, device.id, modelId, {
      ...defaultSwitchSteps,
      download: async (m) => {
        try {
          await defaultSwitchSteps.download(m);
        } finally {
          setLoading(null);
          setOpen(false);
        }
      },
      confirmSite: () =>
        new Promise<boolean>((resolve) => {
          answer.current = resolve;
          setAsking(true);
        }),
    });
  };
  const reply = (yes: boolean) => {
    setAsking(false);
    answer.current?.(yes);
    answer.current = null;
  };

  return (
    <>
      <button
        type="button"
        className={styles.pill}
        // No tooltip while the picker is open: it would cover the picker's first row.
        title={open ? undefined : t("Modelo do aparelho")}
        aria-label={t("Modelo do aparelho")}
        data-testid="device-model-pill"
        onClick={() => setOpen(true)}
      >
        <Smartphone size={13} aria-hidden className={styles.pillIcon} />
        <span className={styles.pillText}>{model?.name ?? device.modelId}</span>
        <ChevronDown size={13} aria-hidden className={styles.pillChevron} />
      </button>
      {open && (
        <ModelPicker
          current={device.modelId}
          loading={loading}
          onChoose={(m) => choose(m.id)}
          onClose={() => loading === null && setOpen(false)}
        />
      )}
      {asking && (
        <ConfirmDialog
          title="O site será regravado"
          text="O vídeo do site está na proporção do modelo atual. Ao trocar, ele será gravado de novo — leva cerca de um minuto."
          confirm="Trocar e regravar"
          onConfirm={() => reply(true)}
          onCancel={() => reply(false)}
        />
      )}
    </>
  );
}
