// The model is the bottom layer of the interface: it must load on its own, in any order.
// A run-time import cycle makes some module see another half-initialised, and three.js is
// allowed only for its maths, never for scene or renderer objects.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { THREE_MATH } from "../eslint.config.js";

const root = __dirname;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = join(dir, e.name);
    if (e.isDirectory()) return sources(p);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [p] : [];
  });
}

function resolveLocal(from: string, spec: string): string | undefined {
  const base = resolve(dirname(from), spec);
  for (const c of [`${base}.ts`, `${base}.tsx`, join(base, "index.ts"), base]) {
    try {
      if (statSync(c).isFile()) return c;
    } catch {
      // not this candidate
    }
  }
  return undefined;
}

interface ImportLine {
  names: string;
  from: string;
}

/** Import and re-export statements that survive compilation (type-only ones vanish). */
function runtimeImports(file: string): ImportLine[] {
  const text = readFileSync(file, "utf8");
  const out: ImportLine[] = [];
  for (const m of text.matchAll(
    /^(?:import|export)\s+(type\s+)?([^;]*?)\s+from\s+["']([^"']+)["']/gms,
  )) {
    if (!m[1]) out.push({ names: m[2], from: m[3] });
  }
  return out;
}

const files = sources(root);

describe("model layering", () => {
  it("has no run-time import cycles", () => {
    const graph = new Map(
      files.map((f) => [
        f,
        runtimeImports(f)
          .filter((i) => i.from.startsWith("."))
          .map((i) => resolveLocal(f, i.from))
          .filter((p): p is string => p !== undefined),
      ]),
    );
    const cycles: string[] = [];
    const state = new Map<string, "open" | "done">();
    const stack: string[] = [];
    const visit = (f: string) => {
      state.set(f, "open");
      stack.push(f);
      for (const d of graph.get(f) ?? []) {
        if (state.get(d) === "open") {
          cycles.push(
            [...stack.slice(stack.indexOf(d)), d].map((p) => relative(root, p)).join(" → "),
          );
        } else if (!state.has(d)) visit(d);
      }
      stack.pop();
      state.set(f, "done");
    };
    for (const f of graph.keys()) if (!state.has(f)) visit(f);
    expect(cycles).toEqual([]);
  });

  it("takes only maths from three.js", () => {
    const maths = new Set(THREE_MATH);
    const offenders = files.flatMap((f) =>
      runtimeImports(f)
        .filter((i) => i.from === "three" || i.from.startsWith("three/"))
        .flatMap((i) => {
          if (i.from !== "three") return [`${relative(root, f)}: ${i.from}`];
          const names = i.names
            .replace(/[{}]/g, "")
            .split(",")
            .map((n) => n.trim().split(/\s+as\s+/)[0]);
          return names
            .filter((n) => n && !n.startsWith("type ") && !maths.has(n))
            .map((n) => `${relative(root, f)}: ${n}`);
        }),
    );
    expect(offenders).toEqual([]);
  });
});
