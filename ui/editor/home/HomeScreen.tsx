import { useDocumentStore } from "../../bindings/stores";
import { useTranslate } from "../language";

/** Placeholder until the home screen lands: the two ways into the editor. */
export function HomeScreen() {
  const t = useTranslate();
  const busy = useDocumentStore((s) => s.busy);
  return (
    <div data-testid="home">
      <button
        type="button"
        disabled={busy}
        onClick={() => void useDocumentStore.getState().newProject()}
      >
        {t("Novo projeto")}
      </button>
      <button type="button" disabled={busy} onClick={() => void useDocumentStore.getState().open()}>
        {t("Abrir arquivo…")}
      </button>
    </div>
  );
}
