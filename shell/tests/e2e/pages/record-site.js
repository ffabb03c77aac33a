// The site recorder bridge end to end: the recorder really runs on a page of this server.
import { test, expect, rejection, run } from "./harness.js";
import { invoke } from "/ui/shell/index.ts";

const args = (url) => ({ url, width: 393, height: 852, scale: 2.5, safeTop: 47 });

function text(bytes, from, to) {
  return String.fromCharCode(...new Uint8Array(bytes, from, to - from));
}

test("the recorder is available", async () => {
  expect(await invoke("record_available")).toBe(true);
});

test("a page is recorded into an MP4 with its index first", async () => {
  const bytes = await invoke("record_site", args(location.origin + "/record-site-long.html"));
  expect(bytes instanceof ArrayBuffer).toBe(true);
  expect(bytes.byteLength > 1000).toBe(true);
  expect(text(bytes, 4, 8)).toBe("ftyp");
  const head = text(bytes, 0, Math.min(bytes.byteLength, 65536));
  expect(head.indexOf("moov") >= 0 && head.indexOf("moov") < head.indexOf("mdat")).toBe(true);
});

test("two recordings at the same time both succeed", async () => {
  const url = location.origin + "/record-site-long.html";
  const [a, b] = await Promise.all([
    invoke("record_site", args(url)),
    invoke("record_site", { ...args(url), scale: 1 }),
  ]);
  expect(a.byteLength > 1000 && b.byteLength > 1000).toBe(true);
  expect(a.byteLength === b.byteLength).toBe(false);
});

test("bad addresses end in the shell's texts", async () => {
  expect(await rejection(invoke("record_site", args("ftp://example.com/")))).toBe(
    "o endereço precisa começar com http:// ou https://",
  );
  expect(await rejection(invoke("record_site", args("HTTP://example.com/")))).toBe(
    "o endereço precisa começar com http:// ou https://",
  );
  expect(await rejection(invoke("record_site", args(location.origin + "/missing.html")))).toContain(
    "HTTP 404",
  );
  expect(await rejection(invoke("record_site", args("http://127.0.0.1:1/")))).toContain(
    "não foi possível abrir",
  );
  expect(await rejection(invoke("record_site", { url: "https://a.test/", width: 393 }))).toContain(
    '"height"',
  );
});

run();
