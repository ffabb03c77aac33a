import type { GLTF } from "three/examples/jsm/loaders/GLTFLoader.js";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { MeshoptDecoder } from "meshoptimizer";
import { createStore } from "zustand/vanilla";
import { bindStore } from "../../bindings/bind";
import type { DeviceModel } from "../../model/catalog";
import { markStart } from "../startMarks";

export type ParsedModel = GLTF;

type LoadRecord =
  | { estado: "carregando"; promessa: Promise<ParsedModel> }
  | { estado: "pronto"; gltf: ParsedModel }
  | { estado: "erro"; erro: Error };

export const NO_MODEL_MESSAGE = "Este aparelho não tem modelo 3D";

/** "/models/iphone-17-pro.glb" → "iphone-17-pro"; undefined for an entry without a model file. */
export function modelFileId(entry: Pick<DeviceModel, "model"> | undefined): string | undefined {
  const path = entry?.model;
  if (!path) return undefined;
  const last = path.split("/").pop() ?? "";
  const id = last.endsWith(".glb") ? last.slice(0, -4) : last;
  return id || undefined;
}

/** Where model bytes come from: the shell's model store, or the page's own server. */
export type ModelBytesSource = (id: string) => Promise<ArrayBuffer>;

const fetchFromPage: ModelBytesSource = async (id) => {
  const res = await fetch(`/models/${encodeURIComponent(id)}.glb`);
  if (!res.ok) throw new Error(`modelo ${id}: HTTP ${res.status}`);
  return res.arrayBuffer();
};

let bytesSource: ModelBytesSource = fetchFromPage;

export function setModelBytesSource(source: ModelBytesSource | null): void {
  bytesSource = source ?? fetchFromPage;
}

const records = new Map<string, LoadRecord>();
let loader: GLTFLoader | null = null;

function gltfLoader(): GLTFLoader {
  if (!loader) {
    loader = new GLTFLoader();
    loader.setMeshoptDecoder(MeshoptDecoder);
  }
  return loader;
}

function asError(e: unknown): Error {
  return e instanceof Error ? e : new Error(String(e));
}

/**
 * Observable model status: cached file ids, downloads in progress and loads that failed (id →
 * why). Replaced, never mutated.
 */
export const useModelStatus = bindStore(
  createStore<{
    cached: ReadonlySet<string>;
    progress: ReadonlyMap<string, number>;
    failed: ReadonlyMap<string, string>;
  }>(() => ({
    cached: new Set(),
    progress: new Map(),
    failed: new Map(),
  })),
);

function dropProgress(id: string) {
  const { progress } = useModelStatus.getState();
  if (!progress.has(id)) return;
  const next = new Map(progress);
  next.delete(id);
  useModelStatus.setState({ progress: next });
}

export function loadModel(entry: Pick<DeviceModel, "model">): Promise<ParsedModel> {
  const id = modelFileId(entry);
  if (!id) return Promise.reject(new Error(NO_MODEL_MESSAGE));
  const rec = records.get(id);
  if (rec?.estado === "pronto") return Promise.resolve(rec.gltf);
  if (rec?.estado === "carregando") return rec.promessa;
  const promessa = (async () => {
    await MeshoptDecoder.ready;
    const bytes = await bytesSource(id);
    markStart(`modelo ${id} recebido`);
    const parsed = await gltfLoader().parseAsync(bytes, "");
    markStart(`modelo ${id} lido`);
    return parsed;
  })().then(
    (gltf) => {
      records.set(id, { estado: "pronto", gltf });
      dropProgress(id);
      const { cached } = useModelStatus.getState();
      if (!cached.has(id)) useModelStatus.setState({ cached: new Set([...cached, id]) });
      return gltf;
    },
    (e: unknown) => {
      const erro = asError(e);
      records.set(id, { estado: "erro", erro });
      dropProgress(id);
      const { failed } = useModelStatus.getState();
      useModelStatus.setState({ failed: new Map([...failed, [id, erro.message]]) });
      throw erro;
    },
  );
  records.set(id, { estado: "carregando", promessa });
  return promessa;
}

/** Why the model of `entry` could not be loaded, if its last load failed. */
export function modelFailure(entry: Pick<DeviceModel, "model">): string | undefined {
  const id = modelFileId(entry);
  const rec = id ? records.get(id) : undefined;
  return rec?.estado === "erro" ? rec.erro.message : undefined;
}

/** Forgets every failed load, so the models are asked for again where they are shown. */
export function retryFailedModels(): void {
  for (const [id, rec] of records) if (rec.estado === "erro") records.delete(id);
  useModelStatus.setState({ failed: new Map() });
}

export type ReadNow =
  { state: "ready"; gltf: ParsedModel } | { state: "error"; error: Error } | { state: "pending" };

/** The parsed model if it is ready; otherwise starts or joins the load and reports "pending". */
export function readModelNow(entry: Pick<DeviceModel, "model">): ReadNow {
  const id = modelFileId(entry);
  if (!id) return { state: "error", error: new Error(NO_MODEL_MESSAGE) };
  const rec = records.get(id);
  if (rec?.estado === "pronto") return { state: "ready", gltf: rec.gltf };
  if (rec?.estado === "erro") return { state: "error", error: rec.erro };
  loadModel(entry).catch(() => undefined);
  return { state: "pending" };
}

export async function preloadModels(entries: readonly Pick<DeviceModel, "model">[]): Promise<void> {
  await Promise.allSettled(entries.map((e) => loadModel(e)));
}

export async function preloadThen<T>(
  entry: Pick<DeviceModel, "model">,
  action: () => T,
): Promise<T> {
  await loadModel(entry).catch(() => undefined);
  return action();
}

export interface ShellModelEvents {
  listen: (event: string, handler: (payload: unknown) => void) => Promise<unknown> | unknown;
  cachedIds: () => Promise<unknown>;
}

let statusStarted = false;

/** Starts following the shell's download events and cache list (once per run). */
export function startModelStatus(shell: ShellModelEvents | null): void {
  if (statusStarted || !shell) return;
  statusStarted = true;
  Promise.resolve()
    .then(() =>
      shell.listen("modelo:progresso", (payload) => {
        const p = payload as { modelo?: unknown; recebidos?: unknown; total?: unknown };
        if (typeof p?.modelo !== "string") return;
        const total = Number(p.total);
        const got = Number(p.recebidos);
        const fraction = total > 0 && Number.isFinite(got) ? Math.min(1, got / total) : 0;
        const next = new Map(useModelStatus.getState().progress);
        next.set(p.modelo, fraction);
        useModelStatus.setState({ progress: next });
      }),
    )
    .catch(() => undefined);
  shell
    .cachedIds()
    .then((ids) => {
      if (Array.isArray(ids))
        useModelStatus.setState({ cached: new Set(ids.filter((x) => typeof x === "string")) });
    })
    .catch(() => undefined);
}

export function useModelProgress(entry: Pick<DeviceModel, "model">): number | undefined {
  const id = modelFileId(entry);
  return useModelStatus((s) => (id ? s.progress.get(id) : undefined));
}

export function useIsModelCached(entry: Pick<DeviceModel, "model">): boolean {
  const id = modelFileId(entry);
  return useModelStatus((s) => (id ? s.cached.has(id) : true));
}
