/**
 * Writes the device catalogue the batch program checks plans against: every model id with its
 * body colours and the geometry its screen records sites at (the editor's own), and the frame
 * formats (aspect ratio → output size). Run by the build: `ui/node_modules/.bin/tsx native/batch/catalog.ts <out.json>`.
 */
import { writeFileSync } from "node:fs";
import { deviceModels } from "../../ui/model/catalog";
import { frameFormats } from "../../ui/model/project";
import { recordingGeometry } from "../../ui/render/sites/recording";

const models = Object.fromEntries(
  deviceModels.map((m) => [
    m.id,
    {
      name: m.name,
      colors: m.colors.map((c) => ({ name: c.name, hex: c.hex })),
      site: recordingGeometry(m),
    },
  ]),
);
const formats = Object.fromEntries(
  frameFormats.map((f) => [f.key, { width: f.width, height: f.height }]),
);
writeFileSync(
  process.argv[2],
  JSON.stringify({ models, formats }, null, 1) + "\n",
);
