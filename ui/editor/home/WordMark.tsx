import styles from "./WordMark.module.css";

/** The application's mark: two devices standing one behind the other, and the name. */
export function WordMark() {
  return (
    <div className={styles.mark}>
      <svg className={styles.glyph} viewBox="0 0 28 28" aria-hidden>
        <defs>
          <linearGradient id="pravelin-mark-front" x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" className={styles.stopLight} />
            <stop offset="1" className={styles.stopDeep} />
          </linearGradient>
        </defs>
        <rect x="3" y="3" width="13" height="20" rx="3.4" className={styles.back} />
        <rect
          x="10"
          y="5"
          width="14"
          height="20"
          rx="3.6"
          fill="url(#pravelin-mark-front)"
          className={styles.front}
        />
        <rect x="12.4" y="7.4" width="9.2" height="15.2" rx="1.8" className={styles.screen} />
      </svg>
      <span className={styles.name}>Pravelin</span>
    </div>
  );
}
