/**
 * Surviving the death of the page process: while the page runs, the shell is kept told
 * which document is open and which edits are not written yet; when the page dies the shell
 * stops any export and reloads the interface, which then asks what happened, reopens the
 * document from its last automatic save and tells the user what could not be kept.
 */
import { createStore } from "zustand/vanilla";
import { editorStore } from "../../model/editorStore";
import { documentStore, onProjectWritten, writtenProject } from "../../model/files/document";
import { draftsStore } from "../../model/files/lists";
import { unsavedEdits, type PageSession } from "../../model/files/session";
import type { TranslateParams } from "../../model/i18n";

/** What the shell tells the reloaded page, once. */
export interface RecoveryRecord {
  /** pt-BR: how the page process ended ("falhou", …). */
  reason: string;
  /** An export was running; its encoder was stopped and its unfinished file removed. */
  exportStopped: boolean;
  /** False when the page died again soon after the last reload: the document stays closed. */
  reopen: boolean;
  session: PageSession | null;
}

export interface RecoveryState {
  record: RecoveryRecord | null;
  /** Whether the document was reopened; null while nothing was tried. */
  reopened: boolean | null;
}

export const recoveryStore = createStore<RecoveryState>()(() => ({
  record: null,
  reopened: null,
}));

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

function currentSession(): PageSession {
  const doc = documentStore.getState();
  const { past, project } = editorStore.getState();
  return {
    path: doc.path,
    draftId: doc.rascunhoId,
    home: doc.home,
    unsaved: doc.home ? [] : unsavedEdits(past, project, writtenProject()),
  };
}

/** Keeps the shell told what the page shows; sends only what changed. */
export function reportPageSession(invoke: Invoke): () => void {
  let last = "";
  const send = () => {
    const session = currentSession();
    const text = JSON.stringify(session);
    if (text === last) return;
    last = text;
    invoke("page_session", session as unknown as Record<string, unknown>).catch(() => {
      last = "";
    });
  };
  send();
  const stops = [
    editorStore.subscribe(send),
    documentStore.subscribe(send),
    onProjectWritten(send),
  ];
  return () => stops.forEach((stop) => stop());
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function asRecord(value: unknown): RecoveryRecord | null {
  if (!isRecord(value) || typeof value.reason !== "string") return null;
  const s = value.session;
  const session: PageSession | null = isRecord(s)
    ? {
        path: typeof s.path === "string" ? s.path : null,
        draftId: typeof s.draftId === "string" ? s.draftId : null,
        home: s.home === true,
        unsaved: Array.isArray(s.unsaved)
          ? s.unsaved.filter((l): l is string => typeof l === "string")
          : null,
      }
    : null;
  return {
    reason: value.reason,
    exportStopped: value.exportStopped === true,
    reopen: value.reopen !== false,
    session,
  };
}

/**
 * Asks the shell whether the last page died; if so, shows what happened and reopens the
 * document it had open. Resolves when done (at once when nothing happened).
 */
export async function recoverFromPageLoss(invoke: Invoke): Promise<void> {
  let record: RecoveryRecord | null;
  try {
    record = asRecord(await invoke("page_recovery"));
  } catch {
    return;
  }
  if (!record) return;
  recoveryStore.setState({ record, reopened: null });
  const session = record.session;
  if (!record.reopen || !session || session.home) return;
  const doc = documentStore.getState();
  if (session.path) {
    await doc.openPath(session.path);
  } else if (
    session.draftId &&
    draftsStore.getState().itens.some((d) => d.id === session.draftId)
  ) {
    await doc.abrirRascunho(session.draftId);
  } else {
    return;
  }
  recoveryStore.setState({ reopened: !documentStore.getState().home });
}

export function dismissRecovery() {
  recoveryStore.setState({ record: null, reopened: null });
}

export interface NoticeLine {
  text: string;
  /** Parameters made of pt-BR texts: each is translated, and a list joined with commas. */
  words?: Record<string, string[]>;
}

/** A line in the interface language. */
export function lineText(line: NoticeLine, t: (text: string, params?: TranslateParams) => string) {
  const params: TranslateParams = {};
  for (const [name, texts] of Object.entries(line.words ?? {})) {
    params[name] = texts.map((text) => t(text)).join(", ");
  }
  return t(line.text, params);
}

/** The notice's lines after a reload, in pt-BR with their parameters. */
export function recoveryLines(state: RecoveryState): NoticeLine[] {
  const { record, reopened } = state;
  if (!record) return [];
  const lines: NoticeLine[] = [
    { text: "O processo da página {motivo}.", words: { motivo: [record.reason] } },
  ];
  if (record.exportStopped) {
    lines.push({ text: "A exportação foi interrompida e o arquivo incompleto foi apagado." });
  }
  const session = record.session;
  const open = session !== null && !session.home && (session.path || session.draftId);
  if (open && !record.reopen) {
    lines.push({
      text: "O projeto não foi reaberto: a página parou de novo logo depois de abri-lo.",
    });
  } else if (open && reopened) {
    lines.push({ text: "O projeto foi reaberto da última gravação automática." });
  } else if (open && reopened === false) {
    lines.push({ text: "Não foi possível reabrir o projeto." });
  }
  const unsaved = session?.unsaved;
  if (session && !session.home) {
    if (unsaved === null || unsaved === undefined) {
      lines.push({ text: "As últimas alterações podem não ter sido mantidas." });
    } else if (unsaved.length > 0) {
      lines.push({
        text: "Não puderam ser mantidas: {alteracoes}.",
        words: { alteracoes: unsaved },
      });
    } else if (open) {
      lines.push({ text: "Nenhuma alteração se perdeu." });
    }
  }
  return lines;
}
