import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";

export type CatalogueCategory =
  "all" | "phone" | "tablet" | "laptop" | "watch" | "desktop" | "cenas";

export const categoryLabels: ReadonlyArray<{ value: CatalogueCategory; label: string }> = [
  { value: "all", label: "Todos" },
  { value: "phone", label: "Telefone" },
  { value: "tablet", label: "Tablet" },
  { value: "laptop", label: "Notebook" },
  { value: "watch", label: "Relógio" },
  { value: "desktop", label: "Desktop" },
  { value: "cenas", label: "Cenas" },
];

/** The catalogue's search, its category, and the model whose details panel is open. */
export interface CatalogueState {
  query: string;
  category: CatalogueCategory;
  details: { modelId: string; color: string } | null;
}

export const catalogueStore = createStore<CatalogueState>()(() => ({
  query: "",
  category: "all",
  details: null,
}));

export const useCatalogue = bindStore(catalogueStore);

export function closeDetails(): void {
  if (catalogueStore.getState().details) catalogueStore.setState({ details: null });
}
