// Every command of the shell's table through the real bridge: answers of the
// right kind, and argument errors that stop a command before it runs.
import { test, expect, rejection, run } from "./harness.js";
import * as shell from "/ui/shell/index.ts";

const { invoke } = shell;
const home = new URLSearchParams(location.search).get("home");

test("commands without arguments answer their kind", async () => {
  expect(await shell.pendingOpen()).toBe(null);
  expect(await shell.exportJob()).toBe(null);
  expect(await shell.exportJob()).toBe(null);
  expect(typeof (await shell.proresAvailable())).toBe("boolean");
  expect(typeof (await shell.recordAvailable())).toBe("boolean");
  expect(Array.isArray(await shell.modelosEmCache())).toBe(true);
  expect(await shell.wallpapersDir()).toContain(home);
  expect(await shell.proresAbort()).toBe(null);
  expect(await shell.proresAbort()).toBe(null);
});

test("argument errors name the command and the key, before anything runs", async () => {
  const cases = [
    ["prores_begin", { width: "1920", height: 1080, fps: 30, path: home + "/a.mov" }, '"width"'],
    ["prores_begin", { width: 64, height: 64, fps: -1, path: home + "/a.mov" }, '"fps"'],
    ["prores_begin", { width: 64, height: 64, fps: 2.5, path: home + "/a.mov" }, '"fps"'],
    ["prores_begin", { width: 64, height: 64, fps: 30 }, '"path"'],
    ["export_done", { ok: "true", message: "x" }, '"ok"'],
    ["export_done", { ok: true }, '"message"'],
    ["modelo_em_cache", { id: 5 }, '"id"'],
    ["modelo_bytes", {}, '"id"'],
    ["wallpapers_sync", { nomes: "a.jpg" }, '"nomes"'],
    ["wallpapers_sync", { nomes: ["a.jpg", 2] }, '"nomes"'],
    ["record_site", { url: "https://x", width: 390, height: 844, scale: 2, safetop: 0 }, '"safeTop"'],
    ["record_site", { url: "https://x", width: 390, height: 844, scale: "2", safeTop: 0 }, '"scale"'],
  ];
  for (const [command, args, key] of cases) {
    const error = await rejection(invoke(command, args));
    if (!error.includes(command) || !error.includes(key)) {
      throw new Error(`${command} ${JSON.stringify(args)}: ${error}`);
    }
  }
  // None of those started an encoder or ended the application.
  expect(await rejection(invoke("prores_finish"))).toBe("nenhuma exportação em andamento");
});

test("prores_frame needs a binary body", async () => {
  expect(await rejection(invoke("prores_frame", { frame: [1, 2, 3] }))).toBe(
    "o quadro precisa vir como dado binário",
  );
  expect(await rejection(shell.proresFrame(new Uint8Array(16)))).toBe(
    "nenhuma exportação em andamento",
  );
});

test("a short ProRes session through the bridge", async () => {
  if (!(await shell.proresAvailable())) throw new Error("clipforge not found");
  const path = home + "/curto.mov";
  await shell.proresBegin({ width: 64, height: 48, fps: 30, path });
  expect(await rejection(shell.proresBegin({ width: 64, height: 48, fps: 30, path }))).toBe(
    "já existe uma exportação em andamento",
  );
  const frame = new Uint8Array(64 * 48 * 4);
  for (let i = 0; i < 5; i++) {
    frame.fill(i * 40);
    await shell.proresFrame(frame);
  }
  expect(await rejection(shell.proresFrame(frame.subarray(1)))).toBe(
    "quadro com 12287 bytes; esperados 12288",
  );
  await shell.proresFrame(frame);
  expect(await shell.proresFinish()).toBe(6);
  expect(await shell.exists(path)).toBe(true);
});

test("model and recorder failures arrive as the shell's text", async () => {
  expect(await rejection(shell.modeloBytes("../../etc/passwd"))).toContain("id de modelo inválido");
  expect(await rejection(shell.recordSite({ url: "ftp://x", width: 10, height: 10, scale: 1, safeTop: 0 }))).toBe(
    "o endereço precisa começar com http:// ou https://",
  );
});

run();
