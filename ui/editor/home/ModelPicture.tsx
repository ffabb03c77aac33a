import { Laptop, Monitor, Smartphone, Tablet, Watch, type LucideIcon } from "lucide-react";
import type { DeviceCategory, DeviceModel } from "../../model/catalog";
import styles from "./ModelPicture.module.css";

const icons: Record<DeviceCategory, LucideIcon> = {
  phone: Smartphone,
  tablet: Tablet,
  laptop: Laptop,
  watch: Watch,
  desktop: Monitor,
};

/** A model's picture in a picker: its kind of device, and its body colours as swatches. */
export function ModelPicture({ model }: { model: DeviceModel }) {
  const Icon = icons[model.category];
  return (
    <div className={styles.well}>
      <Icon className={styles.icon} strokeWidth={1.15} aria-hidden />
      <div className={styles.swatches} aria-hidden>
        {model.colors.slice(0, 5).map((c) => (
          <span key={c.hex} className={styles.swatch} style={{ background: c.hex }} />
        ))}
      </div>
    </div>
  );
}
