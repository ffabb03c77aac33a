// Adds up JUnit reports into one closing line: "tests: N passed, N failed".
import { readFileSync } from "node:fs";

let total = 0;
let failed = 0;
let skipped = 0;
for (const file of process.argv.slice(2)) {
  let xml;
  try {
    xml = readFileSync(file, "utf8");
  } catch {
    continue;
  }
  // Count testcase elements directly: suite attributes differ between tools.
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  for (const c of cases) {
    total += 1;
    if (/<(failure|error)\b/.test(c)) failed += 1;
    else if (/<skipped\b/.test(c) || /status="(notrun|disabled)"/.test(c)) skipped += 1;
  }
}
const passed = total - failed - skipped;
console.log(`tests: ${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ""));
