import { useEffect } from "react";
import { useInterfaceStore } from "../../bindings/stores";
import { useTranslate } from "../language";
import { NOTICE_MS, noticeText } from "./noticeText";
import css from "./HistoryNotice.module.css";

/** A short line naming what the last undo or redo took back or put back. */
export function HistoryNotice() {
  const t = useTranslate();
  const notice = useInterfaceStore((s) => s.historyNotice);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(
      () => useInterfaceStore.getState().clearHistoryNotice(notice.serial),
      NOTICE_MS,
    );
    return () => clearTimeout(timer);
  }, [notice]);
  if (!notice) return null;
  return (
    <div
      key={notice.serial}
      className={css.notice}
      role="status"
      aria-live="polite"
      data-testid="history-notice"
    >
      {noticeText(notice, t)}
    </div>
  );
}
