// The store's commands and progress event through the real bridge, with the
// model service the test started.
import { test, expect, rejection, run } from "./harness.js";
import * as shell from "/ui/shell/index.ts";

const home = new URLSearchParams(location.search).get("home");
const magic = (buffer) => new TextDecoder().decode(new Uint8Array(buffer, 0, 4));

test("a fresh data folder has only the built-in model", async () => {
  expect(await shell.modelosEmCache()).toEqual(["simple-universal"]);
  expect(await shell.modeloEmCache("iphone-17-pro")).toBe(false);
  expect(await shell.wallpapersDir()).toContain(home);
  const builtin = await shell.modeloBytes("simple-universal");
  expect(builtin instanceof ArrayBuffer).toBe(true);
  expect(magic(builtin)).toBe("glTF");
});

test("a model downloads with progress events and is then cached", async () => {
  const events = [];
  const stop = shell.listen("modelo:progresso", (p) => events.push(p));
  const bytes = await shell.modeloBytes("iphone-17-pro");
  stop();
  expect(bytes instanceof ArrayBuffer).toBe(true);
  expect(magic(bytes)).toBe("glTF");
  const mine = events.filter((e) => e.modelo === "iphone-17-pro");
  expect(mine.length >= 2 && mine.length <= 102).toBe(true);
  expect(mine[0].recebidos).toBe(0);
  expect(mine[mine.length - 1].recebidos).toBe(bytes.byteLength);
  expect(mine[0].total).toBe(bytes.byteLength);
  expect(await shell.modelosEmCache()).toEqual(["iphone-17-pro", "simple-universal"]);
  expect(await shell.modeloEmCache("iphone-17-pro")).toBe(true);
});

test("the store's own error texts reach the page unchanged", async () => {
  expect(await rejection(shell.modeloBytes("a.b"))).toBe("id de modelo inválido: a.b");
  expect(await rejection(shell.modeloBytes("nao-existe"))).toBe("o acervo não tem nao-existe");
});

test("wallpapers_sync fetches only safe, missing names", async () => {
  const names = ["iphone-17-pro--laranja-cosmico.webp", "../segredo.webp", "a/b.webp"];
  expect(await shell.wallpapersSync(names)).toBe(1);
  expect(await shell.wallpapersSync(names)).toBe(0);
});

run();
