import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";

/** The open context menu: where it was asked for, and for which device (null: the canvas). */
export interface MenuState {
  open: boolean;
  x: number;
  y: number;
  target: string | null;
}

export const menuStore = createStore<MenuState>()(() => ({
  open: false,
  x: 0,
  y: 0,
  target: null,
}));

export const useMenu = bindStore(menuStore);

export function openMenu(x: number, y: number, target: string | null): void {
  menuStore.setState({ open: true, x, y, target });
}

export function closeMenu(): void {
  if (menuStore.getState().open) menuStore.setState({ open: false });
}
