import useMeasure from "react-use-measure";
import { fitAspect } from "../../model/layout/fitAspect";
import styles from "./HomeBackdrop.module.css";

const FRAME_ASPECT = 16 / 9;

function Bars({ count }: { count: number }) {
  return (
    <div className={styles.bars}>
      {Array.from({ length: count }, (_, i) => (
        <span key={i} className={styles.bar} />
      ))}
    </div>
  );
}

/** A still sketch of the editor behind the home card: panels, tracks and an empty frame. */
export function HomeBackdrop() {
  const [stage, area] = useMeasure();
  const frame = fitAspect(area.width, area.height, FRAME_ASPECT);
  return (
    <div className={styles.backdrop} aria-hidden>
      <div className={styles.strip}>
        {Array.from({ length: 6 }, (_, i) => (
          <span key={i} className={styles.tool} />
        ))}
      </div>
      <div className={`${styles.panel} ${styles.left}`}>
        <div className={styles.tabs}>
          <span />
          <span />
        </div>
        <Bars count={9} />
      </div>
      <div ref={stage} className={styles.stage}>
        {frame && (
          <div className={styles.frame} style={{ width: frame.width, height: frame.height }} />
        )}
      </div>
      <div className={`${styles.panel} ${styles.bottom}`}>
        <div className={styles.ruler} />
        {Array.from({ length: 5 }, (_, i) => (
          <div key={i} className={styles.track}>
            <span className={styles.trackName} />
            <span className={styles.trackClip} />
          </div>
        ))}
      </div>
      <div className={`${styles.panel} ${styles.right}`}>
        <Bars count={12} />
      </div>
    </div>
  );
}
