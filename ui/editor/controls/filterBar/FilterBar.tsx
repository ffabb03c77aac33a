import * as Menu from "@radix-ui/react-dropdown-menu";
import { Check, ChevronDown } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import type { Brand, DeviceCategory } from "../../../model/catalog";
import { useTranslate } from "../../language";
import { brandLabels, typeLabels, type DeviceFilter, type FilterCounts } from "./deviceFilter";
import styles from "./FilterBar.module.css";

const STAGGER_MS = 28;

/** Pills slide in one after the other, in the order they stand. */
const stagger = (position: number): CSSProperties => ({
  animationDelay: `${position * STAGGER_MS}ms`,
});

interface Option<V> {
  value: V;
  label: string;
  count: number;
}

function PillMenu<V extends string>(props: {
  position: number;
  label: string;
  active: boolean;
  allLabel: string;
  chosen: V | null;
  options: Option<V>[];
  onChoose(value: V | null): void;
}) {
  const { position, label, active, allLabel, chosen, options, onChoose } = props;
  return (
    <Menu.Root>
      <Menu.Trigger
        className={styles.pill}
        data-active={active || undefined}
        style={stagger(position)}
      >
        <span>{label}</span>
        <ChevronDown size={13} strokeWidth={2} className={styles.chevron} aria-hidden />
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content className={styles.menu} align="start" sideOffset={6} collisionPadding={12}>
          <MenuRow checked={chosen === null} onSelect={() => onChoose(null)}>
            {allLabel}
          </MenuRow>
          <Menu.Separator className={styles.separator} />
          {options.map((o) => (
            <MenuRow
              key={o.value}
              checked={chosen === o.value}
              disabled={o.count === 0}
              count={o.count}
              onSelect={() => onChoose(o.value)}
            >
              {o.label}
            </MenuRow>
          ))}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}

function MenuRow(props: {
  checked: boolean;
  disabled?: boolean;
  count?: number;
  onSelect(): void;
  children: ReactNode;
}) {
  return (
    <Menu.CheckboxItem
      className={styles.item}
      checked={props.checked}
      disabled={props.disabled}
      onSelect={props.onSelect}
    >
      <span className={styles.check}>
        <Menu.ItemIndicator>
          <Check size={13} strokeWidth={2.4} />
        </Menu.ItemIndicator>
      </span>
      <span className={styles.itemLabel}>{props.children}</span>
      {props.count !== undefined && <span className={styles.count}>{props.count}</span>}
    </Menu.CheckboxItem>
  );
}

/**
 * Brand and type filter of a device picker. The brand is a drop-down; once a brand is
 * chosen the types stand inline as pills, otherwise they are a drop-down too.
 */
export function FilterBar(props: {
  filter: DeviceFilter;
  counts: FilterCounts;
  onBrand(brand: Brand | null): void;
  onType(type: DeviceCategory | null): void;
}) {
  const { filter, counts, onBrand, onType } = props;
  const t = useTranslate();
  const brands = brandLabels.map((b) => ({
    value: b.value,
    label: t(b.label),
    count: counts.brands[b.value],
  }));
  const types = typeLabels.map((x) => ({
    value: x.value,
    label: t(x.label),
    count: counts.types[x.value],
  }));
  const brandLabel = brands.find((b) => b.value === filter.brand)?.label;
  const typeLabel = types.find((x) => x.value === filter.type)?.label;

  return (
    <div className={styles.bar}>
      <PillMenu
        position={0}
        label={brandLabel ?? t("Todas as marcas")}
        active={filter.brand !== null}
        allLabel={t("Todas")}
        chosen={filter.brand}
        options={brands}
        onChoose={onBrand}
      />
      {filter.brand === null ? (
        <PillMenu
          position={1}
          label={typeLabel ?? t("Todos os tipos")}
          active={filter.type !== null}
          allLabel={t("Todos")}
          chosen={filter.type}
          options={types}
          onChoose={onType}
        />
      ) : (
        <div className={styles.inline} role="group" aria-label={brandLabel}>
          <span className={styles.divider} aria-hidden />
          {[{ value: null, label: t("Todos"), count: undefined }, ...types].map((x, i) => (
            <button
              key={x.value ?? "all"}
              type="button"
              className={styles.pill}
              data-active={filter.type === x.value || undefined}
              aria-pressed={filter.type === x.value}
              disabled={x.count === 0}
              style={stagger(i + 1)}
              onClick={() => onType(x.value)}
            >
              <span>{x.label}</span>
              {x.count !== undefined && <span className={styles.pillCount}>{x.count}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
