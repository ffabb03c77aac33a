import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  configureDocumentStore,
  flushGravacao,
  resetAutosaveForTests,
  documentStore,
  watchSystemOpen,
} from "./document";
import { sampleProject } from "./fixtures";
import { INVALID_FILE, serializeProject } from "./format";
import {
  attachListStorage,
  DRAFTS_KEY,
  newDraftId,
  RECENTS_KEY,
  draftsStore,
  recentsStore,
} from "./lists";
import { FakeEditor, MemoryHost, MemoryStorage } from "./testing";
import { languageStore, type Idioma } from "../i18n";

let storage: MemoryStorage;
let host: MemoryHost;
let editor: FakeEditor;

beforeEach(() => {
  storage = new MemoryStorage();
  attachListStorage(storage);
  host = new MemoryHost();
  editor = new FakeEditor(sampleProject("Inicial"));
  resetAutosaveForTests();
  documentStore.setState({
    path: null,
    dirty: false,
    busy: false,
    error: null,
    savedPath: null,
    rascunhoId: null,
    home: true,
  });
  configureDocumentStore({
    host,
    editor,
    createProject: () => sampleProject("Sem título"),
    renderThumbnail: async () => {
      return "data:image/png;base64,AA";
    },
    preloadModels: () => {},
  });
});

afterEach(() => {
  vi.useRealTimers();
});

const rename = (name: string) => editor.edit({ ...editor.getProject(), name });
const draftFiles = () => [...host.files.keys()].filter((p) => p.includes("/rascunhos/"));

describe("recent files and drafts", () => {
  it("keeps one entry per path, newest first, at most 18", () => {
    const { remember } = recentsStore.getState();
    remember("/p/a.pravelin");
    remember("/p/b.pravelin");
    remember("/p/a.pravelin");
    expect(recentsStore.getState().items.map((e) => e.name)).toEqual(["a", "b"]);
    for (let i = 0; i < 19; i++) remember(`/p/${i}.pravelin`);
    const items = recentsStore.getState().items;
    expect(items).toHaveLength(18);
    expect(items[0].path).toBe("/p/18.pravelin");
    expect(items.at(-1)!.path).toBe("/p/1.pravelin");
    expect(JSON.parse(storage.getItem(RECENTS_KEY)!)).toEqual(items);
    recentsStore.getState().forget("/p/18.pravelin");
    expect(recentsStore.getState().items[0].path).toBe("/p/17.pravelin");
  });

  it("reads damaged storage as empty and drops malformed entries", () => {
    storage.setItem(RECENTS_KEY, "{not json");
    storage.setItem(
      DRAFTS_KEY,
      JSON.stringify([{ id: 1, path: "/x" }, { id: "r1", path: "/d" }, 5]),
    );
    attachListStorage(storage);
    expect(recentsStore.getState().items).toEqual([]);
    expect(draftsStore.getState().itens).toEqual([{ id: "r1", path: "/d" }]);
    attachListStorage({
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(recentsStore.getState().items).toEqual([]);
    expect(() => recentsStore.getState().remember("/p/a.pravelin")).not.toThrow();
  });

  it("discarding a draft removes its entry and its file", async () => {
    host.files.set("/d/r1.pravelin", "{}");
    const { registrar, descartar } = draftsStore.getState();
    registrar({ id: "r1", path: "/d/r1.pravelin", name: "A", at: "t" });
    registrar({ id: "r2", path: "/d/r2.pravelin", name: "B", at: "t" });
    registrar({ id: "r1", path: "/d/r1.pravelin", name: "A2", at: "t" });
    expect(draftsStore.getState().itens.map((d) => d.name)).toEqual(["A2", "B"]);
    await descartar("r1");
    expect(draftsStore.getState().itens.map((d) => d.id)).toEqual(["r2"]);
    expect(host.files.has("/d/r1.pravelin")).toBe(false);
  });

  it("makes draft ids from the time and five random characters", () => {
    expect(newDraftId(36 ** 3, () => 0.5)).toBe("r1000" + "iiiii");
    expect(newDraftId()).toMatch(/^r[0-9a-z]+[0-9a-z]{5}$/);
  });
});

describe("automatic saving", () => {
  it("saves ten quick edits once, about 2 s after the last, into a draft", async () => {
    vi.useFakeTimers();
    await documentStore.getState().newProject();
    expect(documentStore.getState().dirty).toBe(false);
    for (let i = 0; i < 10; i++) {
      rename(`Edição ${i}`);
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(host.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1650);
    expect(host.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(host.writes).toHaveLength(1);
    const [draft] = draftsStore.getState().itens;
    expect(draft).toMatchObject({
      name: "Edição 9",
      path: `/data/app/rascunhos/${draft.id}.pravelin`,
    });
    expect(host.folders.has("/data/app/rascunhos")).toBe(true);
    expect(documentStore.getState()).toMatchObject({ rascunhoId: draft.id, dirty: true });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(host.writes).toHaveLength(1);
  });

  it("leaves no draft for a new project that is never edited, nor at home", async () => {
    vi.useFakeTimers();
    rename("em casa");
    await vi.advanceTimersByTimeAsync(5000);
    await documentStore.getState().newProject();
    await vi.advanceTimersByTimeAsync(5000);
    await documentStore.getState().closeFile();
    expect(host.writes).toEqual([]);
    expect(documentStore.getState().home).toBe(true);
  });

  it("writes a file-backed project in place and reports a failed write", async () => {
    host.files.set("/p/Demo.pravelin", serializeProject(sampleProject("Demo")));
    await documentStore.getState().openPath("/p/Demo.pravelin");
    rename("Demo 2");
    await flushGravacao();
    expect(JSON.parse(host.files.get("/p/Demo.pravelin")!).project.name).toBe("Demo 2");
    expect(documentStore.getState().dirty).toBe(false);

    host.failWrites = "disco cheio";
    rename("Demo 3");
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await flushGravacao();
    log.mockRestore();
    expect(documentStore.getState()).toMatchObject({
      dirty: true,
      error: "Não foi possível gravar o arquivo: disco cheio",
    });
    expect(JSON.parse(host.files.get("/p/Demo.pravelin")!).project.name).toBe("Demo 2");
  });
});

describe("leaving a project", () => {
  // Every way out of the editor writes the last edit before the project is replaced or the
  // home screen suspends automatic saving; nothing waits for the 2 s timer.
  it.each<[string, () => Promise<void>]>([
    ["going home", () => documentStore.getState().goHome()],
    ["closing", () => documentStore.getState().closeFile()],
    ["a new project", () => documentStore.getState().newProject()],
    ["opening a file", () => documentStore.getState().openPath("/p/Outro.pravelin")],
    [
      "the open dialog",
      async () => {
        host.nextOpen = "/p/Outro.pravelin";
        await documentStore.getState().open();
      },
    ],
  ])("%s writes the pending draft and the file first", async (_name, leave) => {
    vi.useFakeTimers();
    host.files.set("/p/Outro.pravelin", serializeProject(sampleProject("Outro")));
    host.files.set("/p/Meu.pravelin", serializeProject(sampleProject("Meu")));

    await documentStore.getState().newProject();
    rename("Rascunho editado");
    await leave();
    const [draft] = draftsStore.getState().itens;
    expect(JSON.parse(host.files.get(draft.path)!).project.name).toBe("Rascunho editado");

    await documentStore.getState().openPath("/p/Meu.pravelin");
    rename("Meu editado");
    await leave();
    expect(JSON.parse(host.files.get("/p/Meu.pravelin")!).project.name).toBe("Meu editado");
  });
});

describe("opening and saving", () => {
  it("opens a file, remembers it and leaves the project untouched on a bad file", async () => {
    host.files.set("/p/Bom.pravelin", serializeProject(sampleProject("Bom")));
    host.files.set("/p/Ruim.pravelin", "isto não é json");
    await documentStore.getState().openPath("/p/Bom.pravelin");
    const opened = editor.getProject();
    expect(opened.name).toBe("Bom");
    expect(documentStore.getState()).toMatchObject({ path: "/p/Bom.pravelin", home: false });
    await documentStore.getState().openPath("/p/Ruim.pravelin");
    expect(editor.getProject()).toBe(opened);
    expect(documentStore.getState()).toMatchObject({
      path: "/p/Bom.pravelin",
      error: INVALID_FILE,
      busy: false,
    });
    expect(recentsStore.getState().items.map((e) => e.path)).toEqual(["/p/Bom.pravelin"]);
  });

  it("save as moves draft work into the chosen file and renames the project", async () => {
    await documentStore.getState().newProject();
    rename("Rascunho");
    await flushGravacao();
    expect(draftFiles()).toHaveLength(1);
    host.nextSave = "/p/Final.pravelin";
    await documentStore.getState().saveAs();
    expect(host.saveDialogs[0].defaultPath).toBe("Rascunho.pravelin");
    expect(draftFiles()).toEqual([]);
    expect(draftsStore.getState().itens).toEqual([]);
    expect(editor.getProject().name).toBe("Final");
    const saved = JSON.parse(host.files.get("/p/Final.pravelin")!);
    expect(saved.project.name).toBe("Final");
    expect(saved.thumbnail).toBe("data:image/png;base64,AA");
    expect(documentStore.getState()).toMatchObject({
      path: "/p/Final.pravelin",
      savedPath: "/p/Final.pravelin",
      dirty: false,
      rascunhoId: null,
    });
  });

  it.each<[Idioma, string, string, string, string]>([
    ["pt", "", "Sem título.pravelin", "Projeto Pravelin", "Sem título"],
    ["en", "", "Untitled.pravelin", "Pravelin project", "Untitled"],
    ["en", "../../escape/x", "escape-x.pravelin", "Pravelin project", "../../escape/x"],
    ["pt", "Cliente/Teaser", "Cliente-Teaser.pravelin", "Projeto Pravelin", "Cliente/Teaser"],
  ])("in %s, the name %j suggests %j in the dialogs and names its draft", async (...row) => {
    const [idioma, name, suggested, filterName, draftName] = row;
    languageStore.getState().definirIdioma(idioma);
    try {
      await documentStore.getState().newProject();
      rename(name);
      await flushGravacao();
      expect(draftsStore.getState().itens[0].name).toBe(draftName);
      await documentStore.getState().saveAs();
      await documentStore.getState().open();
    } finally {
      languageStore.getState().definirIdioma("pt");
    }
    expect(host.saveDialogs).toEqual([
      { defaultPath: suggested, filters: [{ name: filterName, extensions: ["pravelin"] }] },
    ]);
    expect(host.openDialogs).toEqual([[{ name: filterName, extensions: ["pravelin", "vesk3d"] }]]);
  });

  it("refuses to save or open outside the app, and a dismissed dialog is no failure", async () => {
    host.nextSave = null;
    await documentStore.getState().saveAs();
    expect(documentStore.getState().error).toBeNull();
    host.inShell = false;
    await documentStore.getState().save();
    expect(documentStore.getState().error).toBe("Salvar só funciona no aplicativo");
    await documentStore.getState().open();
    expect(documentStore.getState().error).toBe("Abrir só funciona no aplicativo");
  });

  it("opens files the system hands over, also one waiting before the watch began", async () => {
    host.files.set("/p/Um.pravelin", serializeProject(sampleProject("Um")));
    host.files.set("/p/Dois.pravelin", serializeProject(sampleProject("Dois")));
    const pending = ["/p/Um.pravelin"];
    let fire: () => void = () => {};
    const stop = watchSystemOpen({
      listen: async (_event, handler) => {
        fire = handler;
        return () => {};
      },
      invoke: async () => pending.shift() ?? null,
    });
    await vi.waitFor(() => expect(editor.getProject().name).toBe("Um"));
    pending.push("/p/Dois.pravelin");
    fire();
    await vi.waitFor(() => expect(editor.getProject().name).toBe("Dois"));
    stop();
  });
});
