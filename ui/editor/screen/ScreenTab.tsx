import { Image as ImageIcon, Link, MonitorSmartphone, PanelTop } from "lucide-react";
import { useState, useSyncExternalStore, type ReactNode } from "react";
import { useEditorStore } from "../../bindings/stores";
import {
  coverScreenSize,
  factoryWallpaper,
  findDeviceModel,
  screenOutputSize,
  subscribeWallpaperFolder,
  type DeviceModel,
} from "../../model/catalog";
import { editorStore } from "../../model/editorStore";
import { undoable } from "../../model/edits";
import type { Device } from "../../model/project";
import { Section } from "../controls";
import { useTranslate } from "../language";
import { ImageSide } from "./ImageSide";
import { SiteSide } from "./SiteSide";
import styles from "./ScreenTab.module.css";

export const SCREEN_HISTORY = "mídia da tela";
export const COVER_HISTORY = "mídia da capa";

/** The inspector's "Tela" tab: what the device's screen shows, and its cover screen if any. */
export function ScreenTab({ deviceId }: { deviceId: string }): ReactNode {
  const device = useEditorStore((s) => s.project.devices.find((d) => d.id === deviceId));
  const model = device && findDeviceModel(device.modelId);
  if (!device || !model) return null;
  return (
    <div className={styles.tab} data-testid="screen-tab">
      {/* A new device starts afresh: no URL choice, its own address, no error. */}
      <ScreenPanel key={device.id} device={device} model={model} />
      {model.cover && <CoverPanel key={`cover-${device.id}`} device={device} model={model} />}
    </div>
  );
}

function ScreenPanel({ device, model }: { device: Device; model: DeviceModel }) {
  const t = useTranslate();
  const [chosen, setChosen] = useState<"image" | "url" | null>(null);
  const media = device.media;
  const side = chosen ?? (media.type === "site" ? "url" : "image");
  const output = screenOutputSize(model);

  const chooseImage = () => {
    setChosen("image");
    if (media.type === "site") {
      undoable(editorStore, SCREEN_HISTORY, (s) =>
        s.updateDevice(device.id, { media: { type: "none" } }),
      );
    }
  };
  // The wallpaper's address is known once the shell has told where the wallpapers are.
  const wallpaper = useSyncExternalStore(subscribeWallpaperFolder, () =>
    factoryWallpaper(model, device.color),
  );

  return (
    <Section title={t("Tela")} icon={<MonitorSmartphone size={14} />}>
      <div className={styles.choice} role="radiogroup" aria-label={t("Tela")}>
        <ChoiceButton
          active={side === "image"}
          onClick={chooseImage}
          icon={<ImageIcon size={13} />}
        >
          {t("Imagem")}
        </ChoiceButton>
        <ChoiceButton
          active={side === "url"}
          onClick={() => setChosen("url")}
          icon={<Link size={13} />}
        >
          {t("URL")}
        </ChoiceButton>
      </div>
      {side === "url" ? (
        <SiteSide deviceId={device.id} site={media.type === "site" ? media : null} model={model} />
      ) : (
        <ImageSide
          deviceId={device.id}
          field="media"
          image={media.type === "image" ? media : null}
          fallback={wallpaper}
          output={output}
          dialogSubtitle={device.name}
          texts={{
            change: "Trocar imagem…",
            resetTitle: "Voltar ao papel de parede de fábrica",
            emptyCaption: model.defaultScreen
              ? "Papel de parede de fábrica, na cor do aparelho."
              : "Este modelo não tem papel de parede de fábrica.",
            history: SCREEN_HISTORY,
          }}
        />
      )}
    </Section>
  );
}

function CoverPanel({ device, model }: { device: Device; model: DeviceModel }) {
  const t = useTranslate();
  const image = device.coverMedia?.type === "image" ? device.coverMedia : null;
  return (
    <Section title={t("Tela de capa")} icon={<PanelTop size={14} />}>
      <ImageSide
        deviceId={device.id}
        field="coverMedia"
        image={image}
        fallback={undefined}
        output={coverScreenSize(model)!}
        dialogSubtitle={t("{modelo} — capa", { modelo: model.name })}
        texts={{
          change: image ? "Trocar imagem…" : "Escolher imagem…",
          resetTitle: "Voltar à tela que veio no modelo",
          emptyCaption: "Tela de bloqueio que veio no modelo.",
          history: COVER_HISTORY,
        }}
      />
    </Section>
  );
}

function ChoiceButton(props: {
  active: boolean;
  onClick(): void;
  icon: ReactNode;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={props.active}
      className={styles.choiceButton}
      data-active={props.active || undefined}
      onClick={props.onClick}
    >
      {props.icon}
      {props.children}
    </button>
  );
}
