import { ESLint } from "eslint";
import path from "node:path";
import { expect, it } from "vitest";

const eslint = new ESLint({ cwd: path.resolve(__dirname, "..") });

// A file of the editor may reach another panel only through that panel's index.
it.each([
  ["editor/layers/Row.tsx", `import { useAction } from "../actions/useAction";`, true],
  ["editor/layers/Row.tsx", `import { useAction } from "../actions";`, false],
  ["editor/layers/Row.tsx", `import { Device } from "../../model/project";`, false],
  ["editor/layers/Row.tsx", `import { thing } from "./rowModel";`, false],
  ["editor/App.tsx", `import { Timeline } from "./timeline/Timeline";`, true],
  ["editor/App.tsx", `import { Timeline } from "./timeline";`, false],
])(
  "%s: %s restricted=%s",
  async (filePath, line, restricted) => {
    const [result] = await eslint.lintText(
      `${line}\nexport const used = [${line.match(/\{ (\w+) \}/)![1]}];\n`,
      {
        filePath,
      },
    );
    const rules = result!.messages.map((m) => m.ruleId);
    expect(rules.includes("no-restricted-imports")).toBe(restricted);
  },
  30_000,
);
