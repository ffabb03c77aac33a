// Headless exports of projects that can never be drawn fail at once, naming the cause, instead
// of waiting out the scene's readiness time: a screen picture with a good header and damaged
// data (it used to take the page process down, and the run never ended), one too large to decode
// (it used to export at a peak of gigabytes), a model this release does not know, a media kind it
// does not know, a remote background (never fetched) and a recorded site whose video cannot be
// read (its screen never got a frame, and the run waited out the readiness time), and a model
// that cannot be fetched (no model service, nothing cached: the run waited, then blamed the
// screen's missing wallpaper). The readiness
// wait is set far beyond the test's own time, so each run can only end for its cause.
import { deflateSync, crc32 } from "node:zlib";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { exampleCopy, result, resultLine, runHeadless, startAcervo } from "./export-runs.mjs";

// Far beyond any run here: a run that ends does so for its cause, never for the wait.
const READY_WAIT_MS = "600000";
let acervo = null;
const projects = {};

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, "latin1"), data])), 8 + data.length);
  return out;
}

/** A PNG of `size` × `size` whose pixel data is `idat` (good or not). */
function png(size, idat) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", idat),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** A 64 × 64 picture whose compressed data is garbled past its first bytes. */
function damagedPng() {
  const raw = Buffer.alloc(64 * (1 + 64 * 4), 0x80);
  const idat = deflateSync(raw);
  for (let i = 10; i < idat.length - 4; i += 3) idat[i] ^= 0x5a;
  return png(64, idat);
}

const picture = (bytes) => ({
  type: "image",
  src: `data:image/png;base64,${bytes.toString("base64")}`,
  width: 64,
  height: 64,
});

export default {
  waitForExit: true,
  timeoutMs: 330_000,
  async prepare({ home }) {
    acervo = await startAcervo();
    const put = (name, change) => {
      const dir = path.join(home, name);
      mkdirSync(dir, { recursive: true });
      projects[name] = exampleCopy("telefone-girando", dir, change);
    };
    put("damaged", (p) => (p.devices[0].media = picture(damagedPng())));
    put("huge", (p) => (p.devices[0].media = picture(png(20000, deflateSync(Buffer.alloc(1000))))));
    put("model", (p) => (p.devices[0].modelId = "tijolo-9"));
    put("media", (p) => (p.devices[0].media = { type: "hologram" }));
    put("remote", (p) => (p.background = { type: "image", src: "http://127.0.0.1:9/fundo.jpg", blur: 0 }));
    put("site", (p) => (p.devices[0].media = {
      type: "site", url: "https://exemplo.test/", width: 390, height: 844, duration: 2,
      video: `data:video/mp4;base64,${Buffer.alloc(4096, 0x5a).toString("base64")}`,
    }));
    put("unfetched", () => {});
  },
  env: () => ({
    PRAVELIN_DEV_URL: "",
    PRAVELIN_API_BASE: acervo.base,
    PRAVELIN_NON_UNIQUE: "1",
    PRAVELIN_READY_TIMEOUT_MS: READY_WAIT_MS,
  }),
  args: ({ home }) => [projects.damaged, "--export", path.join(home, "x.mp4"), "--format", "mp4", "--height", "360"],
  async check({ home, stdout, status, shellBin, display }) {
    const expected = {
      huge: "tela de iPhone 17 Pro: Imagem grande demais (20000×20000px). Use uma de até 50 megapixels.",
      model: "Device model desconhecido: tijolo-9",
      media: "tela de iPhone 17 Pro: tipo de mídia desconhecido: hologram",
      remote: "imagem de fundo: Imagens da internet não são abertas a partir de projetos.",
      site: "tela de iPhone 17 Pro: A gravação não pôde ser lida",
      unfetched: "modelo de iPhone 17 Pro: ",
    };
    // Nothing listens there, and the run's home has no model yet.
    const services = { unfetched: "http://127.0.0.1:9" };
    const runs = await Promise.all(
      Object.keys(expected).map(async (name) => {
        const run = await runHeadless({
          shellBin, display, home: path.join(home, name), acervoBase: services[name] ?? acervo.base,
          project: projects[name], out: path.join(home, name, "x.mp4"), format: "mp4", height: 360, fps: 24,
          timeoutMs: 180_000, env: { PRAVELIN_READY_TIMEOUT_MS: READY_WAIT_MS },
        });
        return { name, ...run };
      }),
    );
    await acervo?.stop();
    const line = resultLine(stdout);
    const prefix = "erro o projeto não pode ser desenhado: ";
    return [
      result("damaged picture: exit status 1", status === 1, `status ${status}`),
      result(
        "damaged picture: the cause",
        line === `${prefix}tela de iPhone 17 Pro: Não foi possível abrir a imagem.`,
        line,
      ),
      ...runs.flatMap((r) => [
        result(
          `${r.name}: exit status 1 with the cause`,
          // The model's cause is the shell's own words: only its start is fixed.
          r.status === 1 && (r.name === "unfetched"
            ? r.line?.startsWith(prefix + expected[r.name]) && r.line.length > (prefix + expected[r.name]).length
            : r.line === prefix + expected[r.name]),
          `${r.status} ${r.line}`,
        ),
      ]),
    ];
  },
};
