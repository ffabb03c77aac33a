/**
 * The entries of the device menu and the empty-canvas menu. Each names an action of the
 * editor's table, so an entry does exactly what its key or button does.
 */
import type { ActionId } from "../actions";

export interface MenuAction {
  kind: "action";
  action: ActionId;
  /** pt-BR label; null takes the action's own. */
  label: string | null;
  /** The label while the target device is hidden, for entries that flip. */
  labelWhenHidden?: string;
  hint?: string;
  danger?: boolean;
}

export interface MenuGroup {
  kind: "group";
  label: string;
  entries: MenuAction[];
}

export type MenuEntry = MenuAction | MenuGroup | { kind: "separator" };

const entry = (action: ActionId, label: string | null, hint?: string): MenuAction => ({
  kind: "action",
  action,
  label,
  hint,
});

export const deviceMenu: MenuEntry[] = [
  entry("duplicate", "Duplicar", "⌘D"),
  {
    kind: "group",
    label: "Ordem",
    entries: [
      entry("bringToFront", "Trazer para frente", "]"),
      entry("bringForward", "Avançar", "⌥]"),
      entry("sendBackward", "Recuar", "⌥["),
      entry("sendToBack", "Enviar para trás", "["),
    ],
  },
  { kind: "separator" },
  { ...entry("toggleVisible", "Ocultar", "⇧⌘H"), labelWhenHidden: "Mostrar" },
  entry("centerDevice", "Centralizar"),
  entry("resetRotation", "Zerar rotação"),
  { kind: "separator" },
  { ...entry("removeDevice", "Excluir", "⌫"), danger: true },
];

export const canvasMenu: MenuEntry[] = [
  entry("addDevice", "Adicionar aparelho"),
  entry("frameAll", "Enquadrar tudo", "F"),
  { kind: "separator" },
  entry("selectCamera", "Selecionar câmera"),
];
