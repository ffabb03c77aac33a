// Prints the table of one render profile (the JSON line the page logs).
import { readFileSync } from "node:fs";

const [name, file] = process.argv.slice(2);
const p = JSON.parse(readFileSync(file, "utf8"));
const PASSES = [
  "posing",
  "shadowMap",
  "shadowBlur",
  "main",
  "background",
  "compositing",
  "readback",
];
const mean = (mode, f) => {
  const runs = p.modes.filter((m) => m.mode === mode);
  return runs.reduce((s, m) => s + f(m), 0) / runs.length;
};
const ms = (n) => n.toFixed(1).padStart(8);
const px = (n) =>
  (n >= 1e6
    ? `${(n / 1e6).toFixed(2)} M`
    : n >= 1e3
      ? `${(n / 1e3).toFixed(0)} k`
      : `${n}`
  ).padStart(8);
const first = (mode) => p.modes.find((m) => m.mode === mode);
const ref = first("reference");
const exp = first("export");
console.log(
  `\n${name}: ${p.devices} device(s), ${p.background} background, ${ref.frames} frames per run`,
);
console.log(
  "| pass | reference ms | pixels | draws | export ms | pixels | draws |",
);
console.log("|---|---:|---:|---:|---:|---:|---:|");
for (const k of PASSES) {
  const r = mean("reference", (m) => m.passes[k].ms);
  const e = mean("export", (m) => m.passes[k].ms);
  console.log(
    `| ${k} | ${ms(r)} | ${px(ref.passes[k].pixels)} | ${ref.passes[k].draws} | ${ms(e)} | ${px(exp.passes[k].pixels)} | ${exp.passes[k].draws} |`,
  );
}
const rf = mean("reference", (m) => m.frameMs);
const ef = mean("export", (m) => m.frameMs);
console.log(`| frame | ${ms(rf)} | | | ${ms(ef)} | | |`);
console.log(
  `shadow map drawn in ${exp.shadowFrames} of ${exp.frames} export frames`,
);
console.log(
  `export / reference frame time: ${(ef / rf).toFixed(2)} (target <= 0.5)`,
);
for (const { t, diff } of p.diffs) {
  const db = diff.psnr
    .map((v) => (v === null ? "inf" : v.toFixed(1)))
    .join("/");
  console.log(
    `  t=${t.toFixed(3)} s: PSNR R/G/B/A ${db} dB, largest off-edge difference ${diff.maxOffEdge}/255`,
  );
}
