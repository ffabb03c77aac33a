// Writes the model library from the catalog:
//   <out>/models/<model file id>.glb   one compressed binary glTF per catalog model
//   <out>/simple-universal.glb         the built-in model the shell embeds
//   <out>/wallpapers/<name>.webp       the factory wallpapers
// Usage: tsx generate.ts <out folder> [--models] [--wallpapers] [--public <folder>]
// Without --models or --wallpapers both are made. --public mirrors the models
// into <folder>/models, where the web interface's development server serves
// "/models/<id>.glb".
import {
  mkdirSync,
  writeFileSync,
  renameSync,
  rmSync,
  linkSync,
  copyFileSync,
  existsSync,
} from "node:fs";
import { join } from "node:path";
import { deviceModels } from "../../model/catalog";
import { buildSimpleUniversal } from "./builtin";
import { buildDeviceModel, modelFileId } from "./devices";
import { wallpaperJobs, renderWallpapers } from "./wallpapers";

function writeAtomically(path: string, bytes: Uint8Array): void {
  const temp = `${path}.tmp-${process.pid}`;
  writeFileSync(temp, bytes);
  renameSync(temp, path);
}

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  const out = args[0];
  if (!out) throw new Error("uso: generate.ts <pasta de saída> [--public <pasta>]");
  const publicIndex = args.indexOf("--public");
  const publicDir = publicIndex >= 0 ? args[publicIndex + 1] : undefined;
  const only = { models: args.includes("--models"), wallpapers: args.includes("--wallpapers") };
  const doModels = only.models || !only.wallpapers;
  const doWallpapers = only.wallpapers || !only.models;
  const started = Date.now();

  mkdirSync(join(out, "models"), { recursive: true });
  mkdirSync(join(out, "wallpapers"), { recursive: true });

  const ids = new Set(deviceModels.map(modelFileId));
  if (doModels) {
    writeAtomically(join(out, "simple-universal.glb"), await buildSimpleUniversal());
    const done = new Set<string>();
    for (const model of deviceModels) {
      const id = modelFileId(model);
      if (done.has(id)) continue;
      done.add(id);
      writeAtomically(join(out, "models", `${id}.glb`), await buildDeviceModel(model));
    }
  }
  const modelsDone = Date.now();

  const jobs = doWallpapers ? wallpaperJobs(deviceModels) : [];
  await renderWallpapers(jobs, join(out, "wallpapers"));

  if (publicDir && doModels) {
    const target = join(publicDir, "models");
    rmSync(target, { recursive: true, force: true });
    mkdirSync(target, { recursive: true });
    for (const id of ids) {
      const from = join(out, "models", `${id}.glb`);
      const to = join(target, `${id}.glb`);
      try {
        linkSync(from, to);
      } catch {
        copyFileSync(from, to);
      }
    }
  }
  if (doModels && !existsSync(join(out, "simple-universal.glb"))) {
    throw new Error("o modelo embutido não foi gerado");
  }
  const seconds = (from: number, to: number) => ((to - from) / 1000).toFixed(1);
  if (doModels) console.log(`acervo: ${ids.size} modelos em ${seconds(started, modelsDone)} s`);
  if (doWallpapers)
    console.log(`acervo: ${jobs.length} wallpapers em ${seconds(modelsDone, Date.now())} s`);
}

main().catch((error: unknown) => {
  console.error("acervo: a geração falhou:", error);
  process.exit(1);
});
