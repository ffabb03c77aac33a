import { describe, expect, it } from "vitest";
import type { Device, Project } from "../project";
import { device, project } from "../testing/builders";
import { REMOTE_PICTURE, sceneProblem, sourceProblem } from "./projectChecks";

const png = "data:image/png;base64,iVBORw0KGgo=";
const withDevice = (over: Record<string, unknown>, p: Partial<Project> = {}) =>
  project({ devices: [device({ name: "Tel", ...(over as Partial<Device>) })], ...p });

describe("projects that can never be drawn", () => {
  it.each([
    ["a plain project", withDevice({}), null],
    [
      "an embedded picture",
      withDevice({ media: { type: "image", src: png, width: 1, height: 1 } }),
      null,
    ],
    ["a hidden device of an unknown model", withDevice({ modelId: "x", visible: false }), null],
    [
      "an unknown model",
      withDevice({ modelId: "tijolo-9" }),
      "Device model desconhecido: tijolo-9",
    ],
    [
      "an unknown media kind",
      withDevice({ media: { type: "hologram" } }),
      "tela de Tel: tipo de mídia desconhecido: hologram",
    ],
    [
      "a remote screen picture",
      withDevice({
        media: { type: "image", src: "HTTPS://example.com/a.png", width: 1, height: 1 },
      }),
      `tela de Tel: ${REMOTE_PICTURE}`,
    ],
    [
      "a remote cover picture without a scheme",
      withDevice({
        coverMedia: { type: "image", src: "//example.com/a.png", width: 1, height: 1 },
      }),
      `tela externa de Tel: ${REMOTE_PICTURE}`,
    ],
    [
      "a remote recording",
      withDevice({
        media: {
          type: "site",
          url: "u",
          video: "http://x/v.mp4",
          width: 1,
          height: 1,
          duration: 1,
        },
      }),
      `tela de Tel: ${REMOTE_PICTURE}`,
    ],
    [
      "a remote background",
      withDevice({}, { background: { type: "image", src: "http://x/b.jpg", blur: 0 } }),
      `imagem de fundo: ${REMOTE_PICTURE}`,
    ],
    [
      "a frame 1 px wide and 100000 tall",
      withDevice({}, { outputWidth: 1, outputHeight: 100000 }),
      "proporção do quadro fora do alcance: 1×100000 (até 16:1)",
    ],
  ] as const)("%s", (_label, p, expected) => {
    expect(sceneProblem(p as Project)).toBe(expected);
  });

  it.each([
    [png, null],
    ["asset://localhost/home/u/w.png", null],
    ["/icons/iphone.png", null],
    ["http://127.0.0.1/x.png", REMOTE_PICTURE],
    ["file:///etc/passwd", "Não foi possível abrir a imagem."],
  ])("source %s", (src, expected) => {
    expect(sourceProblem(src)).toBe(expected);
  });
});
