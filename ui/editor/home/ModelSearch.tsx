import { Search } from "lucide-react";
import { useTranslate } from "../language";
import styles from "./ModelSearch.module.css";

/** The text search over model names. */
export function ModelSearch(props: { query: string; onQuery(query: string): void }) {
  const t = useTranslate();
  return (
    <label className={styles.search}>
      <Search size={14} strokeWidth={2} className={styles.icon} aria-hidden />
      <input
        type="search"
        placeholder={t("Procurar aparelho")}
        aria-label={t("Procurar aparelho")}
        value={props.query}
        onChange={(e) => props.onQuery(e.target.value)}
        spellCheck={false}
      />
    </label>
  );
}
