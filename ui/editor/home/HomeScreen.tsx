import * as Tabs from "@radix-ui/react-tabs";
import { Folder, FolderOpen, Plus } from "lucide-react";
import { useMemo, useState } from "react";
import { useDocumentStore, useDraftsStore, useRecentsStore } from "../../bindings/stores";
import { useDeviceFilter } from "../controls";
import { useTranslate } from "../language";
import "../theme";
import { HomeBackdrop } from "./HomeBackdrop";
import { LanguageSwitch } from "./LanguageSwitch";
import { ModelSearch } from "./ModelSearch";
import { homeModels, ModelsTab } from "./ModelsTab";
import { mergeRecentEntries, type RecentActions } from "./recentEntries";
import { RecentsTab } from "./RecentsTab";
import { useFilePreviews } from "./useFilePreviews";
import { WordMark } from "./WordMark";
import styles from "./HomeScreen.module.css";

type HomeTab = "recentes" | "modelos";

const actions: RecentActions = {
  openDraft: (id) => void useDocumentStore.getState().abrirRascunho(id),
  discardDraft: (id) => void useDraftsStore.getState().descartar(id),
  openFile: (path) => void useDocumentStore.getState().openPath(path),
  forgetFile: (path) => useRecentsStore.getState().forget(path),
};

/**
 * The start of every session: new project, open a file, pick up a recent file or draft,
 * or start from a device model. Over a still sketch of the editor.
 */
export function HomeScreen() {
  const t = useTranslate();
  const busy = useDocumentStore((s) => s.busy);
  const error = useDocumentStore((s) => s.error);
  const newProject = useDocumentStore((s) => s.newProject);
  const open = useDocumentStore((s) => s.open);
  const drafts = useDraftsStore((s) => s.itens);
  const recents = useRecentsStore((s) => s.items);

  const entries = useMemo(() => mergeRecentEntries(drafts, recents, actions), [drafts, recents]);
  const previews = useFilePreviews(entries.map((e) => e.path));
  const [tab, setTab] = useState<HomeTab>(() => (entries.length === 0 ? "modelos" : "recentes"));
  const search = useDeviceFilter(homeModels);

  return (
    <div className={styles.home}>
      <HomeBackdrop />
      <div className={styles.middle}>
        <section className={styles.card}>
          <nav className={styles.nav}>
            <WordMark />
            <ul className={styles.navList}>
              <li className={styles.navItem} aria-current="page">
                <Folder size={15} strokeWidth={1.9} aria-hidden />
                {t("Arquivos")}
              </li>
            </ul>
            <div className={styles.navFoot}>
              <LanguageSwitch />
            </div>
          </nav>

          <div className={styles.main}>
            <div className={styles.actions}>
              <button
                type="button"
                className={styles.primary}
                disabled={busy}
                onClick={() => void newProject()}
              >
                <Plus size={15} strokeWidth={2.2} aria-hidden />
                {t("Novo projeto")}
              </button>
              <button
                type="button"
                className={styles.secondary}
                disabled={busy}
                onClick={() => void open()}
              >
                <FolderOpen size={15} strokeWidth={1.9} aria-hidden />
                {t("Abrir arquivo…")}
              </button>
            </div>
            {error && (
              <p className={styles.error} role="alert">
                {t(error)}
              </p>
            )}

            <Tabs.Root
              className={styles.tabs}
              value={tab}
              onValueChange={(v) => setTab(v as HomeTab)}
            >
              <div className={styles.tabRow}>
                <Tabs.List className={styles.tabList}>
                  <Tabs.Trigger className={styles.tab} value="recentes">
                    {t("Recentes")}
                  </Tabs.Trigger>
                  <Tabs.Trigger className={styles.tab} value="modelos">
                    {t("Modelos")}
                  </Tabs.Trigger>
                </Tabs.List>
                {tab === "modelos" && (
                  <ModelSearch query={search.filter.query} onQuery={search.setQuery} />
                )}
              </div>
              <Tabs.Content className={styles.panel} value="recentes">
                <RecentsTab entries={entries} previews={previews} busy={busy} />
              </Tabs.Content>
              <Tabs.Content className={styles.panel} value="modelos">
                <ModelsTab search={search} busy={busy} />
              </Tabs.Content>
            </Tabs.Root>
          </div>
        </section>
      </div>
    </div>
  );
}
