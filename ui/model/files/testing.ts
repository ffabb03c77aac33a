/**
 * In-memory stand-ins for the shell and the editor, shared by the files tests.
 */
import type { Project } from "../project";
import type { EditorBinding } from "./document";
import type { DocumentHost, FileFilter, KeyValueStorage } from "./host";

export class MemoryHost implements DocumentHost {
  files = new Map<string, string>();
  folders = new Set<string>();
  writes: string[] = [];
  inShell = true;
  nextOpen: string | null = null;
  nextSave: string | null = null;
  saveDialogs: { defaultPath: string; filters: FileFilter[] }[] = [];
  openDialogs: FileFilter[][] = [];
  failWrites: string | null = null;

  available() {
    return this.inShell;
  }
  async readTextFile(path: string) {
    const text = this.files.get(path);
    if (text === undefined) throw `não foi possível ler ${path}`;
    return text;
  }
  async writeTextFile(path: string, text: string) {
    if (this.failWrites) throw this.failWrites;
    this.writes.push(path);
    this.files.set(path, text);
  }
  async mkdirAll(path: string) {
    this.folders.add(path);
  }
  async removeFile(path: string) {
    this.files.delete(path);
  }
  async appDataDir() {
    return "/data/app";
  }
  async joinPath(...parts: string[]) {
    return parts.join("/");
  }
  async openDialog(filters: FileFilter[]) {
    this.openDialogs.push(filters);
    return this.nextOpen;
  }
  async saveDialog(defaultPath: string, filters: FileFilter[]) {
    this.saveDialogs.push({ defaultPath, filters });
    return this.nextSave;
  }
}

export class MemoryStorage implements KeyValueStorage {
  values = new Map<string, string>();
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
}

/** Holds one project the way the editor store does: replaced, never changed in place. */
export class FakeEditor implements EditorBinding {
  private listeners = new Set<() => void>();
  constructor(
    public project: Project,
    public playhead = 0,
  ) {}
  getProject() {
    return this.project;
  }
  getPlayhead() {
    return this.playhead;
  }
  loadProject(project: Project) {
    this.project = project;
    this.playhead = 0;
    this.listeners.forEach((l) => l());
  }
  setName(name: string) {
    this.edit({ ...this.project, name });
  }
  edit(project: Project) {
    this.project = project;
    this.listeners.forEach((l) => l());
  }
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}
