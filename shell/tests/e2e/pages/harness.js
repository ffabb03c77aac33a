// Page side of the end-to-end harness: register tests, run them in order,
// report each result to the harness's loopback server.
const tests = [];

export function test(name, fn) {
  tests.push({ name, fn });
}

export class Failure extends Error {}

export function expect(actual) {
  const show = (v) => {
    if (v instanceof ArrayBuffer) return `ArrayBuffer(${v.byteLength})`;
    try {
      return JSON.stringify(v);
    } catch {
      return String(v);
    }
  };
  return {
    toBe(expected) {
      if (!Object.is(actual, expected))
        throw new Failure(`expected ${show(expected)}, got ${show(actual)}`);
    },
    toEqual(expected) {
      if (show(actual) !== show(expected))
        throw new Failure(`expected ${show(expected)}, got ${show(actual)}`);
    },
    toContain(part) {
      if (typeof actual !== "string" || !actual.includes(part))
        throw new Failure(
          `expected text containing ${show(part)}, got ${show(actual)}`,
        );
    },
    toBeTruthy() {
      if (!actual)
        throw new Failure(`expected a truthy value, got ${show(actual)}`);
    },
  };
}

/** Resolves with the rejection text of a promise that must fail. */
export async function rejection(promise) {
  try {
    const value = await promise;
  } catch (error) {
    return String(error);
  }
  throw new Failure("expected the call to fail, it succeeded");
}

/** Asks the harness to run one of the test's `actions` (outside the shell); resolves with its value. */
export async function action(name, arg) {
  const r = await fetch("/__action", { method: "POST", body: JSON.stringify({ name, arg }) });
  const value = await r.json();
  if (!r.ok) throw new Error(value);
  return value;
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

async function report(body) {
  await fetch("/__report", { method: "POST", body: JSON.stringify(body) });
}

/** Runs every registered test, reports, then tells the harness it is done. */
export async function run() {
  for (const { name, fn } of tests) {
    try {
      await fn();
      await report({ name, ok: true });
    } catch (error) {
      await report({
        name,
        ok: false,
        detail: error instanceof Error ? error.message : String(error),
      });
    }
  }
  await report({ done: true });
}

window.addEventListener(
  "error",
  (e) =>
    void report({ name: "page error", ok: false, detail: String(e.message) }),
);
window.addEventListener(
  "unhandledrejection",
  (e) =>
    void report({
      name: "unhandled rejection",
      ok: false,
      detail: String(e.reason),
    }),
);
