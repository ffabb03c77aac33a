/**
 * What the document stores need from the desktop shell, as a narrow interface. The
 * shell module implements it; tests hand in an in-memory one.
 */
export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface DocumentHost {
  /** True inside the desktop shell; saving and opening need it. */
  available(): boolean;
  readTextFile(path: string): Promise<string>;
  /** Writes the whole file so that a failure leaves any previous file as it was. */
  writeTextFile(path: string, text: string): Promise<void>;
  mkdirAll(path: string): Promise<void>;
  removeFile(path: string): Promise<void>;
  appDataDir(): Promise<string>;
  joinPath(...parts: string[]): Promise<string>;
  /** A path, or null when the dialog was dismissed. */
  openDialog(filters: FileFilter[]): Promise<string | null>;
  saveDialog(defaultPath: string, filters: FileFilter[]): Promise<string | null>;
}

/** Key-value storage with the webview's local storage semantics. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The webview's local storage, or null where there is none (tests, workers). */
export function defaultStorage(): KeyValueStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
