import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultProject } from "../model/project";
import { editorStore } from "../model/editorStore";
import { documentStore } from "../model/files/document";
import type { ExportShell } from "./bridge";
import { setExportShell, noShell } from "./bridge";
import { highQualityBitrate, movieEncoding } from "./codecs";
import { exportStore, setFrameRendererFactory, ALPHA_LOST_WARNING } from "./exportStore";
import { estimateBytes, frameTimes, outputSizeFor } from "./formats";
import { recentsStore } from "../model/files/lists";
import {
  notReadyReason,
  readExportJob,
  runHeadlessJob,
  waitUntilReady,
  type SceneProbe,
} from "./headless";
import { pngEntryName } from "./pngSequence";
import { saveFilterFor } from "./save";
import { avcLevel } from "./shellEncoders";
import { checkFormatSupport, type SupportEnv } from "./support";
import type { FrameRenderer } from "./types";

describe("frame sampling and sizes", () => {
  it.each([
    [2, 60, 120, 119 / 60],
    [2, 24, 48, 47 / 24],
    [0.004, 60, 1, 0],
    [1 / 120, 60, 1, 0],
    [0.5, 3, 2, 1 / 3],
  ])("%s s at %s fps gives %s frames, the last at %s s", (duration, fps, count, last) => {
    const times = frameTimes(duration, fps);
    expect(times).toHaveLength(count);
    expect(times[0]).toBe(0);
    expect(times.at(-1)).toBeCloseTo(last, 12);
  });

  it.each([
    [1920, 1080, 1080, 1920, 1080],
    [1080, 1920, 1080, 608, 1080],
    [2560, 1080, 720, 1706, 720],
    [1080, 1920, 360, 202, 360],
    [1440, 1080, 4320, 5760, 4320],
    [1, 1000, 361, 2, 362],
  ])("%sx%s at %s is %sx%s", (w, h, resolution, width, height) => {
    expect(outputSizeFor({ outputWidth: w, outputHeight: h }, resolution)).toEqual({
      width,
      height,
    });
  });

  it("estimates the size from pixels, frames and the format's factor", () => {
    expect(estimateBytes("png-sequence", { width: 100, height: 10 }, 1, 24)).toBe(
      (100 * 10 * 24 * 2.2) / 8,
    );
  });
});

describe("bitrate and codec strings", () => {
  it.each([
    ["h264", 1920, 1080, 6_000_000],
    ["vp9", 1920, 1080, 3_600_000],
    ["h264", 3840, 2160, 22_393_000],
    ["vp9", 3840, 2160, 13_436_000],
    ["h264", 640, 360, 745_000],
    ["vp9", 202, 360, 150_000],
    ["h264", 7680, 4320, 83_573_000],
  ] as const)("%s %sx%s → %s b/s", (codec, w, h, bitrate) => {
    expect(highQualityBitrate(codec, w, h)).toBe(bitrate);
  });

  // The level a player needs for each size at 24, 30 and 60 frames a second: the frame rate
  // counts as much as the picture size (1080p60 needs H.264 4.2 and VP9 4.1).
  it.each([
    // codec, width, height, levels at 24 / 30 / 60 fps
    ["h264", 640, 360, ["avc1.64001e", "avc1.64001e", "avc1.64001f"]],
    ["h264", 608, 1080, ["avc1.64001f", "avc1.64001f", "avc1.640020"]],
    ["h264", 1280, 720, ["avc1.64001f", "avc1.64001f", "avc1.640020"]],
    ["h264", 1920, 1080, ["avc1.640028", "avc1.640028", "avc1.64002a"]],
    ["h264", 3840, 2160, ["avc1.640033", "avc1.640033", "avc1.640034"]],
    ["h264", 7680, 4320, ["avc1.64003c", "avc1.64003c", "avc1.64003d"]],
    // Few macroblocks, but a side longer than level 3.0 allows (√(8 × 1620) = 113).
    ["h264", 1920, 120, ["avc1.64001f", "avc1.64001f", "avc1.64001f"]],
    ["vp9", 202, 360, ["vp09.00.11.08", "vp09.00.11.08", "vp09.00.20.08"]],
    ["vp9", 640, 360, ["vp09.00.21.08", "vp09.00.21.08", "vp09.00.30.08"]],
    ["vp9", 1280, 720, ["vp09.00.31.08", "vp09.00.31.08", "vp09.00.40.08"]],
    ["vp9", 1920, 1080, ["vp09.00.40.08", "vp09.00.40.08", "vp09.00.41.08"]],
    ["vp9", 3840, 2160, ["vp09.00.50.08", "vp09.00.50.08", "vp09.00.51.08"]],
    ["vp9", 7680, 4320, ["vp09.00.60.08", "vp09.00.60.08", "vp09.00.61.08"]],
    // Larger than every level allows: the highest level is used.
    ["vp9", 15360, 8640, ["vp09.00.62.08", "vp09.00.62.08", "vp09.00.62.08"]],
  ] as const)("%s %sx%s at 24, 30, 60 fps → %j", (codec, w, h, codecStrings) => {
    const strings = [24, 30, 60].map((fps) => movieEncoding(codec, w, h, fps).codecString);
    expect(strings).toEqual(codecStrings);
  });

  it("hands the shell's H.264 encoder the level its codec string names", () => {
    expect(["avc1.640016", "avc1.64001f", "avc1.64002a", "avc1.64003c"].map(avcLevel)).toEqual([
      22, 31, 42, 60,
    ]);
  });
});

describe("PNG entries and save filters", () => {
  it.each([
    [120, 0, "Demo_000.png"],
    [120, 119, "Demo_119.png"],
    [100, 99, "Demo_099.png"],
    [10, 9, "Demo_09.png"],
    [9, 8, "Demo_8.png"],
    [1, 0, "Demo_0.png"],
  ])("%s frames: frame %s is %s", (count, index, name) => {
    expect(pngEntryName("Demo", index, count)).toBe(name);
  });

  it.each([
    ["Demo.jpg", "image/jpeg", "JPG", ["jpg", "jpeg"]],
    ["Demo.zip", "application/zip", "ZIP", ["zip"]],
    ["Demo.bin", "application/x-other", "BIN", ["*"]],
  ])("%s offers %s", (filename, mimeType, name, extensions) => {
    expect(saveFilterFor({ filename, mimeType })).toEqual({ name, extensions });
  });
});

function fakeShell(answers: Record<string, unknown>, inShell = true): ExportShell {
  return {
    ...noShell,
    available: () => inShell,
    invoke: async <T>(command: string) => {
      if (!(command in answers)) throw `comando desconhecido: ${command}`;
      const answer = answers[command];
      if (answer instanceof Error) throw answer.message;
      return answer as T;
    },
  };
}

const encoder = (accept: (c: VideoEncoderConfig) => boolean | Error) => ({
  isConfigSupported: async (config: VideoEncoderConfig) => {
    const answer = accept(config);
    if (answer instanceof Error) throw answer;
    return { supported: answer };
  },
});

describe("support check", () => {
  const inApp = (answers: Record<string, unknown>, enc: SupportEnv["encoder"]): SupportEnv => ({
    shell: fakeShell(answers),
    encoder: enc,
  });
  const refuseAlpha = encoder((c) => c.alpha !== "keep" && c.width <= 4096);

  it.each([
    ["png-sequence", { shell: noShell, encoder: null }, { supported: true }],
    ["prores", { shell: noShell, encoder: null }, { reason: "só no aplicativo, não no navegador" }],
    ["prores", inApp({ prores_available: true }, null), { supported: true }],
    [
      "prores",
      inApp({ prores_available: false }, null),
      { reason: "codificador nativo não encontrado" },
    ],
    [
      "prores",
      inApp({ prores_available: new Error("x") }, null),
      { reason: "codificador nativo não encontrado" },
    ],
    ["mp4", { shell: noShell, encoder: null }, { reason: "WebCodecs indisponível neste ambiente" }],
    ["mp4", { shell: noShell, encoder: refuseAlpha }, { supported: true }],
    ["mp4", inApp({ h264_available: true }, null), { supported: true }],
    [
      "mp4",
      inApp({ h264_available: false }, null),
      { reason: "WebCodecs indisponível neste ambiente" },
    ],
    [
      "mp4",
      { shell: noShell, encoder: encoder(() => new Error("quebrou")) },
      { reason: "quebrou" },
    ],
    [
      "webm-alpha",
      { shell: noShell, encoder: refuseAlpha },
      { reason: "Codec não suportado nesta resolução" },
    ],
    ["webm-alpha", inApp({ vp9_available: true }, refuseAlpha), { supported: true }],
    ["webm-alpha", inApp({ vp9_available: true }, null), { supported: true }],
    ["webm-alpha", { shell: noShell, encoder: encoder(() => true) }, { supported: true }],
    ["gif", { shell: noShell, encoder: null }, { reason: "Formato desconhecido: gif" }],
  ] as const)("%s %#", async (format, env, expected) => {
    const result = await checkFormatSupport(format as never, 1920, 1080, env as SupportEnv);
    expect(result).toMatchObject(expected);
    if ("reason" in expected) expect(result.supported).toBe(false);
  });

  it("asks the webview with the fixed codec strings and the size", async () => {
    const seen: VideoEncoderConfig[] = [];
    const spy = encoder((c) => (seen.push(c), false));
    await checkFormatSupport("mp4", 608, 1080, { shell: noShell, encoder: spy });
    await checkFormatSupport("webm-alpha", 608, 1080, { shell: noShell, encoder: spy });
    expect(seen).toEqual([
      { codec: "avc1.640028", width: 608, height: 1080 },
      { codec: "vp09.00.10.08", width: 608, height: 1080, alpha: "keep" },
    ]);
  });
});

describe("export store", () => {
  beforeEach(() => {
    editorStore.getState().loadProject(createDefaultProject());
    exportStore.setState({ format: "prores", resolution: 1080, error: null, support: {} });
    setFrameRendererFactory(() => {
      throw new Error("Viewport não está pronto para exportar");
    });
  });

  it("falls back to the first supported format in list order", async () => {
    setExportShell(fakeShell({ prores_available: false, vp9_available: false }));
    vi.stubGlobal(
      "VideoEncoder",
      encoder((c) => c.height <= 2160 && c.alpha !== "keep"),
    );
    try {
      exportStore.getState().setFormat("webm-alpha");
      await exportStore.getState().refreshSupport();
      expect(exportStore.getState().format).toBe("mp4");
      exportStore.getState().setResolution(4320);
      await vi.waitFor(() => expect(exportStore.getState().support.mp4?.supported).toBe(false));
      expect(exportStore.getState().format).toBe("png-sequence");
    } finally {
      vi.unstubAllGlobals();
      setExportShell(noShell);
    }
  });

  it("refuses an unsupported format before anything starts", async () => {
    await exportStore.getState().runVideo();
    expect(exportStore.getState()).toMatchObject({
      error: "só no aplicativo, não no navegador",
      running: false,
      done: null,
    });
  });

  it("reports a missing viewport, and warns when mp4 loses the transparent background", async () => {
    setExportShell(destinationShell([]));
    try {
      exportStore.getState().setFormat("mp4");
      await exportStore.getState().runVideo({ path: "/tmp/x.mp4" });
      expect(exportStore.getState()).toMatchObject({
        error: "Viewport não está pronto para exportar",
        warning: ALPHA_LOST_WARNING,
        running: false,
        progress: null,
      });
      // The warning follows the chosen format, before any run.
      exportStore.getState().setFormat("webm-alpha");
      expect(exportStore.getState().warning).toBeNull();
      exportStore.getState().setFormat("mp4");
      expect(exportStore.getState().warning).toBe(ALPHA_LOST_WARNING);
      exportStore.getState().setFormat("png-sequence");
      await exportStore.getState().runVideo({ path: "/tmp/x.zip" });
      expect(exportStore.getState().warning).toBeNull();
      await exportStore.getState().runImage();
      expect(exportStore.getState().error).toBe("Viewport não está pronto para exportar");
    } finally {
      setExportShell(noShell);
    }
  });
});

/**
 * A shell that can do what the start of a run needs: the save dialog answers `chosen` (null:
 * dismissed), "stream_open" fails with `refuse` when given. Every call is logged in `log`.
 */
function destinationShell(
  log: string[],
  { chosen = "/tmp/out/Projeto.zip", refuse }: { chosen?: string | null; refuse?: string } = {},
): ExportShell {
  return {
    ...noShell,
    available: () => true,
    invoke: async <T>(command: string) => {
      log.push(command);
      if (command.endsWith("_available")) return true as T;
      if (command === "stream_open" && refuse) throw refuse;
      return (command === "stream_open" ? 7 : null) as T;
    },
    saveDialog: async (name) => {
      log.push(`dialog ${name}`);
      return chosen;
    },
  };
}

describe("the destination comes before the frames", () => {
  const log: string[] = [];
  beforeEach(() => {
    log.length = 0;
    editorStore.getState().loadProject(createDefaultProject());
    exportStore.setState({ error: null, support: {} });
    setFrameRendererFactory(() => {
      log.push("renderer");
      throw new Error("Viewport não está pronto para exportar");
    });
  });

  it.each(["png-sequence", "prores", "mp4", "webm-alpha"] as const)(
    "%s: asked, checked, then rendered; a dismissed dialog draws nothing",
    async (format) => {
      vi.stubGlobal(
        "VideoEncoder",
        encoder(() => true),
      );
      try {
        setExportShell(destinationShell(log));
        exportStore.setState({ format });
        await exportStore.getState().runVideo();
        const extension = {
          prores: "mov",
          mp4: "mp4",
          "webm-alpha": "webm",
          "png-sequence": "zip",
        };
        const dialog = log.findIndex((c) => c.startsWith("dialog"));
        expect(log[dialog]).toBe(`dialog Sem título.${extension[format]}`);
        expect(log.indexOf("stream_open")).toBeGreaterThan(dialog);
        expect(log.indexOf("renderer")).toBeGreaterThan(log.indexOf("stream_open"));
        // The check's file, or the stream the movie would have gone to, is removed.
        expect(log).toContain("stream_abort");

        log.length = 0;
        setExportShell(destinationShell(log, { chosen: null }));
        await exportStore.getState().runVideo();
        expect(log.filter((c) => c === "renderer" || c.startsWith("stream"))).toEqual([]);
        expect(exportStore.getState()).toMatchObject({ error: null, running: false });
      } finally {
        vi.unstubAllGlobals();
        setExportShell(noShell);
      }
    },
  );

  it("refuses a folder that cannot be written with its reason, before any frame", async () => {
    const reason = "não foi possível criar o arquivo: Permission denied";
    setExportShell(destinationShell(log, { refuse: reason }));
    try {
      for (const format of ["png-sequence", "prores"] as const) {
        exportStore.setState({ format });
        await exportStore.getState().runVideo({ path: "/somente-leitura/x" });
        expect(exportStore.getState()).toMatchObject({ error: reason, progress: null });
      }
      expect(log).not.toContain("renderer");
      expect(log).not.toContain("prores_begin");
    } finally {
      setExportShell(noShell);
    }
  });
});

describe("the picture of the result", () => {
  /** A renderer that draws nothing and counts its frames. */
  function countingRenderer(drawn: number[]): FrameRenderer {
    return {
      canvas: {} as HTMLCanvasElement,
      width: 2,
      height: 2,
      prepareAt: async () => {},
      renderAt: (t) => void drawn.push(t),
      readPixels: async () => new Uint8Array(16),
      dispose: () => {},
    };
  }

  it.each([
    [undefined, 1],
    [false, 0],
  ] as const)("preview %s: %i frame drawn after the movie", async (preview, extra) => {
    const drawn: number[] = [];
    editorStore.getState().loadProject(createDefaultProject());
    setFrameRendererFactory(() => countingRenderer(drawn));
    setExportShell({ ...destinationShell([]), invokeBinary: async <T>() => null as T });
    try {
      exportStore.setState({ format: "prores", fps: 2, error: null, support: {} });
      await exportStore.getState().runVideo({ path: "/tmp/x.mov", preview });
      const frames = frameTimes(editorStore.getState().project.duration, 2).length;
      expect(exportStore.getState()).toMatchObject({ error: null, donePath: "/tmp/x.mov" });
      expect(drawn.length).toBe(frames + extra);
      if (preview === false) expect(exportStore.getState().donePreview).toBeNull();
    } finally {
      setExportShell(noShell);
    }
  });
});

describe("headless readiness", () => {
  const scene = (over: Partial<SceneProbe> = {}): SceneProbe => ({
    viewportMounted: () => true,
    deviceGroups: () => ({ visible: 3, missing: 0 }),
    screensMissing: () => 0,
    loading: () => null,
    pictureFailure: () => null,
    ...over,
  });

  it("names the first reason that applies", () => {
    documentStore.setState({ home: true, error: null });
    expect(notReadyReason(null, scene())).toBe("o projeto ainda não abriu (tela inicial)");
    documentStore.setState({ error: "Arquivo inválido: não é um projeto do Pravelin" });
    expect(notReadyReason(null, scene())).toBe(
      "o projeto não abriu: Arquivo inválido: não é um projeto do Pravelin",
    );
    documentStore.setState({ home: false, error: null });
    expect(notReadyReason("boom", scene())).toBe("erro na cena: boom");
    expect(notReadyReason(null, scene({ viewportMounted: () => false }))).toBe(
      "o viewport ainda não montou",
    );
    expect(notReadyReason(null, scene({ deviceGroups: () => ({ visible: 3, missing: 2 }) }))).toBe(
      "2 de 3 aparelho(s) sem grupo na cena",
    );
    expect(notReadyReason(null, scene({ screensMissing: () => 1 }))).toBe(
      "1 tela(s) sem textura carregada",
    );
    const loading = () => ({ loaded: 1, total: 4, item: null });
    expect(notReadyReason(null, scene({ loading }))).toBe("carregando 1/4: ?");
    expect(notReadyReason(null, scene())).toBeNull();
    documentStore.setState({ home: true });
  });

  it("needs 600 ms of unbroken readiness and gives up with the current reason", async () => {
    vi.useFakeTimers();
    try {
      const answers = [null, null, null, "x", ...Array(20).fill(null)];
      let calls = 0;
      const done = waitUntilReady(() => answers[calls++] ?? null, 90_000);
      await vi.advanceTimersByTimeAsync(1000);
      await done;
      expect(calls).toBe(11);

      const failing = waitUntilReady(() => "o projeto ainda não abriu (tela inicial)", 90_000);
      const check = expect(failing).rejects.toThrow(
        "a cena não ficou pronta a tempo — o projeto ainda não abriu (tela inicial)",
      );
      await vi.advanceTimersByTimeAsync(90_100);
      await check;
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("headless job entry", () => {
  const calls: [string, unknown][] = [];
  const shell = (job: unknown): ExportShell => ({
    ...noShell,
    available: () => true,
    invoke: async <T>(command: string, args?: unknown) => {
      calls.push([command, args]);
      return (command === "export_job" ? job : null) as T;
    },
  });
  beforeEach(() => {
    calls.length = 0;
  });

  it("does nothing without a job and refuses a relative destination at once", async () => {
    await runHeadlessJob(shell(null));
    expect(calls).toEqual([["export_job", undefined]]);
    expect(recentsStore.getState().paused).toBe(false);
    calls.length = 0;
    await runHeadlessJob(shell({ out: "demo.mp4", format: "mp4", height: 720, fps: 30 }));
    // A job's project never joins the user's recent files.
    recentsStore.getState().remember("/p/job.pravelin");
    expect(recentsStore.getState().items.map((e) => e.path)).not.toContain("/p/job.pravelin");
    recentsStore.setState({ paused: false });
    expect(calls[1]).toEqual([
      "export_done",
      { ok: false, message: "o destino precisa ser um caminho absoluto: demo.mp4" },
    ]);
  });

  it("runs the job the page's entry read before mounting, which the shell hands out only once", async () => {
    const job = { out: "relative.mov", format: "prores", height: 720, fps: 30 };
    const entry: string[] = [];
    expect(
      await readExportJob(async (command) => {
        entry.push(command);
        return job;
      }),
    ).toEqual(job);
    expect(entry).toEqual(["export_job"]);
    // The shell's second answer would be null: the early job is the one run.
    await runHeadlessJob(shell(null));
    recentsStore.setState({ paused: false });
    expect(calls).toEqual([
      [
        "export_done",
        { ok: false, message: "o destino precisa ser um caminho absoluto: relative.mov" },
      ],
    ]);
    // Once only: a later start asks the shell again.
    calls.length = 0;
    await runHeadlessJob(shell(null));
    expect(calls).toEqual([["export_job", undefined]]);
  });

  it.each([
    ["at the first look", 0],
    ["after the project has been opening for a while", 5_000],
  ])("fails at once with the opening error %s", async (_, openingMs) => {
    vi.useFakeTimers();
    vi.stubGlobal("window", new EventTarget());
    documentStore.setState({ home: true, error: null });
    try {
      let finished = false;
      const run = runHeadlessJob(
        shell({ out: "/tmp/demo.mp4", format: "mp4", height: 720, fps: 30 }),
      ).then(() => (finished = true));
      if (openingMs > 0) {
        await vi.advanceTimersByTimeAsync(openingMs);
        expect(finished).toBe(false);
      }
      documentStore.setState({ error: "Arquivo inválido: JSON" });
      await vi.advanceTimersByTimeAsync(200);
      expect(finished).toBe(true);
      await run;
      expect(calls.at(-1)).toEqual([
        "export_done",
        { ok: false, message: "o projeto não abriu: Arquivo inválido: JSON" },
      ]);
    } finally {
      documentStore.setState({ home: true, error: null });
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });
});
