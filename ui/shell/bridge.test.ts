import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { inDesktopShell, invoke, listen, ShellError } from "./bridge";
import { onCloseRequested, previewSrc, convertFileSrc } from "./plugins";

// A stand-in for what the shell injects: the event hub and the ipc scheme.
function fakeShell() {
  const handlers = new Map<number, { name: string; handler: (p: unknown) => void }>();
  let next = 1;
  const hub = {
    label: "main",
    emit(name: string, payload: unknown) {
      for (const h of Array.from(handlers.values())) if (h.name === name) h.handler(payload);
    },
    listen(name: string, handler: (p: unknown) => void) {
      handlers.set(next, { name, handler });
      return next++;
    },
    unlisten(id: number) {
      handlers.delete(id);
    },
  };
  vi.stubGlobal("window", { __PRAVELIN__: hub });
  const calls: { url: string; init: RequestInit }[] = [];
  const answer = vi.fn<(url: string, init: RequestInit) => Response>(
    () => new Response("null", { headers: { "Content-Type": "application/json" } }),
  );
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    calls.push({ url, init });
    return answer(url, init);
  });
  return { hub, calls, answer, handlers };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("invoke", () => {
  let shell: ReturnType<typeof fakeShell>;
  beforeEach(() => {
    shell = fakeShell();
  });

  it("sends JSON arguments to the command's ipc address", async () => {
    shell.answer.mockReturnValueOnce(
      new Response('"/home/ana/x"', { headers: { "Content-Type": "application/json" } }),
    );
    expect(await invoke("plugin:path|join", { paths: ["/home/ana", "x"] })).toBe("/home/ana/x");
    const { url, init } = shell.calls[0];
    expect(url).toBe("ipc://localhost/plugin%3Apath%7Cjoin");
    expect(init.method).toBe("POST");
    expect((init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
    expect(JSON.parse(init.body as string)).toEqual({ paths: ["/home/ana", "x"] });
  });

  it("sends bytes as the raw body, with named arguments in a header", async () => {
    const frame = new Uint8Array([1, 2, 3]);
    await invoke("plugin:fs|write_file", frame, { args: { path: "/tmp/ç ã.bin" } });
    const { init } = shell.calls[0];
    const headers = init.headers as Record<string, string>;
    expect(headers["Content-Type"]).toBe("application/octet-stream");
    expect(JSON.parse(decodeURIComponent(headers["Pravelin-Args"]))).toEqual({
      path: "/tmp/ç ã.bin",
    });
    expect(init.body).toBe(frame);
  });

  it("answers bytes as an ArrayBuffer", async () => {
    shell.answer.mockReturnValueOnce(
      new Response(new Uint8Array([9, 8, 7]), {
        headers: { "Content-Type": "application/octet-stream" },
      }),
    );
    const bytes = await invoke<ArrayBuffer>("modelo_bytes", { id: "x" });
    expect(bytes).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(bytes)]).toEqual([9, 8, 7]);
  });

  it("rejects with the shell's own text", async () => {
    shell.answer.mockReturnValueOnce(
      new Response(JSON.stringify("nenhuma exportação em andamento"), {
        status: 400,
        headers: { "Content-Type": "application/json" },
      }),
    );
    const error = await invoke("prores_finish").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ShellError);
    expect(String(error)).toBe("nenhuma exportação em andamento");
    expect((error as Error).message).toBe("nenhuma exportação em andamento");
  });

  it("turns a failed request into a ShellError naming the command", async () => {
    shell.answer.mockImplementationOnce(() => {
      throw new TypeError("Load failed");
    });
    const error = await invoke("app_ready").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ShellError);
    expect(String(error)).toContain("app_ready");
  });
});

describe("events", () => {
  it("listen and unlisten through the injected hub; nothing outside the shell", () => {
    expect(inDesktopShell()).toBe(false);
    const stop0 = listen("file-opened", () => {});
    stop0();

    const shell = fakeShell();
    expect(inDesktopShell()).toBe(true);
    const seen: unknown[] = [];
    const stop = listen("modelo:progresso", (p) => seen.push(p));
    shell.hub.emit("modelo:progresso", { modelo: "a", recebidos: 1, total: 2 });
    shell.hub.emit("file-opened", null);
    stop();
    stop();
    shell.hub.emit("modelo:progresso", { modelo: "b", recebidos: 1, total: 2 });
    expect(seen).toEqual([{ modelo: "a", recebidos: 1, total: 2 }]);
  });

  it("close requests: a handler may keep the window; otherwise it closes", async () => {
    const shell = fakeShell();
    let keep = true;
    const stop = onCloseRequested((event) => {
      if (keep) event.preventDefault();
    });
    const commands = () => shell.calls.map((c) => decodeURIComponent(c.url.slice(16)));
    expect(commands()).toEqual(["plugin:window|intercept_close"]);
    shell.hub.emit("close-requested", null);
    await new Promise((r) => setTimeout(r, 0));
    expect(commands()).not.toContain("plugin:window|destroy");
    keep = false;
    shell.hub.emit("close-requested", null);
    await new Promise((r) => setTimeout(r, 0));
    expect(commands()).toContain("plugin:window|destroy");
    stop();
    expect(JSON.parse(shell.calls.at(-1)!.init.body as string)).toEqual({ on: false });
  });
});

describe("file addresses", () => {
  it("encodes each path segment", () => {
    expect(convertFileSrc("/home/ana/Área de trabalho/a#1.png")).toBe(
      "asset://localhost/home/ana/%C3%81rea%20de%20trabalho/a%231.png",
    );
    expect(previewSrc("/home/ana/a b.mov")).toBe("/home/ana/a b.mov");
    fakeShell();
    expect(previewSrc("/home/ana/a b.mov")).toBe("preview://localhost/home/ana/a%20b.mov");
  });
});
