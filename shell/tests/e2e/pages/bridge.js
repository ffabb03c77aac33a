// The command bridge end to end: JSON and binary both ways, errors, events,
// exactly-once answers under load, windows, navigation and the asset scheme.
import { test, expect, rejection, run, sleep } from "./harness.js";
import * as shell from "/ui/shell/index.ts";

const { invoke } = shell;
const home = new URLSearchParams(location.search).get("home");

test("the bridge is there before page scripts", async () => {
  expect(shell.inDesktopShell()).toBe(true);
  expect(shell.windowLabel()).toBe("main");
});

test("unknown names and names differing only in case are refused", async () => {
  expect(await rejection(invoke("no_such_command"))).toBe(
    "comando desconhecido: no_such_command",
  );
  expect(await rejection(invoke("App_ready"))).toBe(
    "comando desconhecido: App_ready",
  );
  expect(await rejection(invoke("APP_READY"))).toBe(
    "comando desconhecido: APP_READY",
  );
  expect(
    await rejection(invoke("plugin:fs|READ_FILE", { path: "/x" })),
  ).toContain("comando desconhecido");
});

test("a malformed JSON body is an error, not a crash", async () => {
  const r = await fetch("ipc://localhost/plugin%3Apath%7Cjoin", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: "{not json",
  });
  expect(r.status).toBe(400);
  expect(await r.json()).toContain("corpo JSON inválido");
});

test("argument errors name the command and the key", async () => {
  const missing = await rejection(invoke("plugin:path|join", {}));
  expect(missing).toContain("plugin:path|join");
  expect(missing).toContain('"paths"');
  const wrong = await rejection(
    invoke("plugin:path|join", { paths: ["a", 3] }),
  );
  expect(wrong).toContain('"paths"');
  const notBool = await rejection(
    invoke("plugin:window|intercept_close", { on: "yes" }),
  );
  expect(notBool).toContain('"on"');
  // A JSON array, a number or null instead of an object.
  for (const body of ["[1,2]", "3", "null"]) {
    const r = await fetch("ipc://localhost/plugin%3Apath%7Cjoin", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body,
    });
    expect(r.status).toBe(400);
    expect(await r.json()).toContain('"paths"');
  }
});

test("JSON answers", async () => {
  expect(
    await invoke("plugin:path|join", { paths: ["/a", "b", "c.txt"] }),
  ).toBe("/a/b/c.txt");
  expect(await shell.homeDir()).toBe(home);
  const data = await shell.appDataDir();
  expect(data).toBe(home + "/.local/share/app.pravelin.Pravelin");
  expect(await shell.exists(data)).toBe(true);
});

test("text files: write, read, exists, remove; relative paths refused", async () => {
  const file = home + "/nota ção.txt";
  await shell.writeTextFile(file, "olá\nmundo ✓");
  expect(await shell.exists(file)).toBe(true);
  expect(await shell.readTextFile(file)).toBe("olá\nmundo ✓");
  await shell.remove(file);
  expect(await shell.exists(file)).toBe(false);
  expect(await rejection(shell.readTextFile(file))).toContain(
    "não foi possível ler",
  );
  expect(await rejection(shell.readTextFile("relativo.txt"))).toContain(
    "precisa ser absoluto",
  );
  expect(await rejection(shell.remove(file))).toContain("não existe");
});

test("folders: mkdir, recursive mkdir and remove", async () => {
  const dir = home + "/a/b/c";
  expect(await rejection(shell.mkdir(dir))).toContain("não foi possível criar");
  await shell.mkdir(dir, { recursive: true });
  expect(await shell.exists(dir)).toBe(true);
  expect(await rejection(shell.remove(home + "/a"))).toContain(
    "não foi possível remover",
  );
  await shell.remove(home + "/a", { recursive: true });
  expect(await shell.exists(home + "/a")).toBe(false);
});

test("binary round trip, every byte value, 3 MB", async () => {
  const bytes = new Uint8Array(3 * 1024 * 1024 + 7);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919) & 255;
  const file = home + "/blob.bin";
  await shell.writeFile(file, bytes);
  const back = await invoke("plugin:fs|read_file", { path: file });
  expect(back instanceof ArrayBuffer).toBe(true);
  const view = new Uint8Array(back);
  expect(view.length).toBe(bytes.length);
  let firstDifference = -1;
  for (let i = 0; i < bytes.length && firstDifference < 0; i++)
    if (view[i] !== bytes[i]) firstDifference = i;
  expect(firstDifference).toBe(-1);
  // An empty binary body is a valid body too.
  await shell.writeFile(file, new Uint8Array(0));
  expect((await shell.readFile(file)).length).toBe(0);
});

test("a JSON body where bytes are expected is refused", async () => {
  const err = await rejection(
    invoke("plugin:fs|write_file", { path: home + "/x.bin" }),
  );
  expect(err).toContain("precisa vir como dado binário");
  expect(await shell.exists(home + "/x.bin")).toBe(false);
});

test("events reach listeners until they unlisten", async () => {
  const got = [];
  const stop = shell.listen("ping", (p) => got.push(p));
  const other = shell.listen("pong", (p) => got.push(["pong", p]));
  await invoke("plugin:event|emit", {
    event: "ping",
    payload: { n: 1, s: "ã" },
  });
  await sleep(200);
  stop();
  await invoke("plugin:event|emit", { event: "ping", payload: 2 });
  await invoke("plugin:event|emit", { event: "pong", payload: null });
  await sleep(200);
  other();
  expect(got).toEqual([{ n: 1, s: "ã" }, ["pong", null]]);
});

test("hundreds of concurrent calls are each answered exactly once", async () => {
  const calls = [];
  for (let i = 0; i < 300; i++) {
    const kind = i % 4;
    if (kind === 0)
      calls.push(
        invoke("plugin:path|join", { paths: ["/x", String(i)] }).then(
          (v) => v === "/x/" + i,
        ),
      );
    if (kind === 1) calls.push(shell.exists(home).then((v) => v === true));
    if (kind === 2)
      calls.push(
        rejection(invoke("nada_" + i)).then(
          (e) => e === "comando desconhecido: nada_" + i,
        ),
      );
    if (kind === 3)
      calls.push(
        rejection(invoke("plugin:fs|exists", { path: i })).then((e) =>
          e.includes('"path"'),
        ),
      );
  }
  const all = await Promise.all(calls);
  expect(all.filter((x) => !x).length).toBe(0);
});

test("random calls with random bodies each settle, and the shell stays up", async () => {
  // A small seeded generator, so a failure can be replayed.
  let seed = 20261217;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const names = [
    "App_ready", "pending_open", "export_job", "prores_available", "prores_begin", "prores_frame",
    "prores_finish", "prores_abort", "wallpapers_dir", "modelos_em_cache", "modelo_em_cache",
    "modelo_bytes", "record_available", "record_site", "plugin:fs|exists", "plugin:fs|read_file",
    "plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:fs|write_file", "plugin:fs|mkdir",
    "plugin:fs|remove", "plugin:path|join", "plugin:event|emit", "Prores_frame", "%FF%FE", "a".repeat(5000),
    "", "plugin:", "plugin:fs|", "\u0000",
  ];
  const values = () => pick([
    -1, 2.5, 1e300, 0, 4294967296, "", "texto", home + "/fuzz/" + Math.floor(rand() * 5),
    null, true, [], ["a", 1], { a: 1 }, "ftp://x", "../../etc/passwd",
  ]);
  const keys = ["path", "id", "width", "height", "fps", "nomes", "url", "scale", "safeTop", "contents",
    "paths", "event", "payload", "recursive", "ok", "message"];
  const statuses = new Map();
  for (let i = 0; i < 300; i++) {
    const name = pick(names);
    const kind = pick(["json", "json", "bytes", "text", "none", "garbage"]);
    let body;
    const headers = {};
    if (kind === "json") {
      const o = {};
      for (let k = 0; k < 4; k++) o[pick(keys)] = values();
      body = JSON.stringify(o);
      headers["Content-Type"] = "application/json";
    } else if (kind === "bytes") {
      body = new Uint8Array(Math.floor(rand() * 3000)).map(() => Math.floor(rand() * 256));
      headers["Content-Type"] = "application/octet-stream";
      if (rand() < 0.3) headers["Pravelin-Args"] = pick(["%7B%7D", "%ZZ", "[1]", encodeURIComponent('{"path":5}')]);
    } else if (kind === "text") {
      body = "olá";
      headers["Content-Type"] = "text/plain";
    } else if (kind === "garbage") {
      body = new Uint8Array(64).map(() => Math.floor(rand() * 256));
      headers["Content-Type"] = "application/json";
    }
    const encoded = name.startsWith("%") ? name : encodeURIComponent(name);
    const r = await fetch("ipc://localhost/" + encoded, { method: "POST", headers, body });
    statuses.set(r.status, (statuses.get(r.status) ?? 0) + 1);
    await r.arrayBuffer();
    if (r.status !== 200 && r.status !== 400) throw new Error(`${name} (${kind}): status ${r.status}`);
  }
  await shell.proresAbort();
  // Still answering normally afterwards.
  expect(await invoke("plugin:path|join", { paths: ["/a", "b"] })).toBe("/a/b");
});

test("the asset scheme serves home files and refuses escapes", async () => {
  await shell.writeTextFile(home + "/papel de parede.txt", "fundo");
  const ok = await fetch(shell.convertFileSrc(home + "/papel de parede.txt"));
  expect(ok.status).toBe(200);
  expect(await ok.text()).toBe("fundo");
  for (const url of [
    "asset://localhost/etc/hostname",
    "asset://localhost" + home + "/../../etc/hostname",
    "asset://localhost" + home + "/%2e%2e/%2e%2e/etc/hostname",
    "asset://localhost" + home + "/fora/hostname",
    "asset://localhost" + home + "/nao-existe.png",
  ]) {
    const r = await fetch(url);
    if (r.status !== 403) throw new Error(`${url}: ${r.status}`);
  }
});

test("the preview scheme serves ranges of home files from its own thread", async () => {
  const bytes = new Uint8Array(150).map((_, i) => i);
  const file = home + "/Vídeo final.MP4";
  await shell.writeFile(file, bytes);
  const whole = await fetch(shell.previewSrc(file));
  expect([whole.status, whole.headers.get("Content-Type")]).toEqual([200, "video/mp4"]);
  expect((await whole.arrayBuffer()).byteLength).toBe(150);
  const part = await fetch(shell.previewSrc(file), { headers: { Range: "bytes=100-" } });
  expect([part.status, part.headers.get("Content-Range")]).toEqual([206, "bytes 100-149/150"]);
  expect([...new Uint8Array(await part.arrayBuffer())].slice(0, 3)).toEqual([100, 101, 102]);
  const past = await fetch(shell.previewSrc(file), { headers: { Range: "bytes=150-" } });
  expect(past.status).toBe(416);
  const missing = await fetch(shell.previewSrc(home + "/nao-existe.mp4"));
  expect(missing.status).toBe(403);
  const outside = await fetch(shell.previewSrc(home + "/fora/hostname"));
  expect(outside.status).toBe(403);
});

test("the opener refuses what it must not open", async () => {
  for (const url of ["file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://x"]) {
    expect(await rejection(shell.openUrl(url))).toBe("endereço não permitido: " + url);
  }
  expect(await rejection(shell.revealItemInDir(home + "/nao-existe.mov"))).toContain("não existe");
  expect(await rejection(shell.revealItemInDir("relativo.mov"))).toContain("não existe");
});

test("navigation away from the interface is refused", async () => {
  const before = location.href;
  location.href = "http://127.0.0.1:47999/elsewhere";
  await sleep(600);
  expect(location.href).toBe(before);
});

test("app_ready closes the splash and shows the main window", async () => {
  const before = await shell.listWindows();
  const splash = before.find((w) => w.label === "splash");
  const main = before.find((w) => w.label === "main");
  expect(main.visible).toBe(false);
  if (splash) {
    expect([
      splash.width,
      splash.height,
      splash.decorated,
      splash.resizable,
    ]).toEqual([560, 340, false, false]);
  }
  expect(await shell.appReady()).toBe(null);
  await sleep(300);
  const after = await shell.listWindows();
  expect(after.map((w) => w.label)).toEqual(["main"]);
  expect(after[0].visible).toBe(true);
  expect([after[0].width, after[0].height]).toEqual([1440, 940]);
});

run();
