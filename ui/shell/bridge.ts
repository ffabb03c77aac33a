// The one way between the web interface and the desktop shell: commands go
// out as POST requests on the shell's `ipc` scheme, events come back through
// `window.__PRAVELIN__`, which the shell defines before any page script runs.

/** A command failed; `message` is the shell's own text, shown to users unchanged. */
export class ShellError extends Error {
  override name = "ShellError";
  constructor(message: string) {
    super(message);
  }
  /** `String(error)` gives the shell's text alone. */
  override toString(): string {
    return this.message;
  }
}

interface PravelinBridge {
  readonly label: string;
  emit(name: string, payload: unknown): void;
  listen(name: string, handler: (payload: unknown) => void): number;
  unlisten(id: number): void;
}

function bridge(): PravelinBridge | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __PRAVELIN__?: PravelinBridge }).__PRAVELIN__;
}

/** True when the interface runs inside the desktop shell. */
export function inDesktopShell(): boolean {
  return bridge() !== undefined;
}

/** The label of the shell window this page lives in ("main", "splash"), or undefined. */
export function windowLabel(): string | undefined {
  return bridge()?.label;
}

export type JsonArgs = Record<string, unknown>;
export type BinaryBody = ArrayBuffer | ArrayBufferView;

export interface InvokeOptions {
  /** Named arguments sent along with a binary body (for example a file path). */
  args?: JsonArgs;
}

const IPC_BASE = "ipc://localhost/";

function isBinary(body: unknown): body is BinaryBody {
  return body instanceof ArrayBuffer || ArrayBuffer.isView(body);
}

/**
 * Calls a shell command. A plain object travels as JSON; an ArrayBuffer or a
 * typed array travels as the raw body. Resolves with the JSON answer, or an
 * ArrayBuffer when the shell answers with bytes; rejects with a ShellError
 * carrying the shell's text.
 */
export async function invoke<T = unknown>(
  command: string,
  body: JsonArgs | BinaryBody = {},
  options: InvokeOptions = {},
): Promise<T> {
  const headers: Record<string, string> = {};
  let payload: BodyInit;
  if (isBinary(body)) {
    headers["Content-Type"] = "application/octet-stream";
    if (options.args) headers["Pravelin-Args"] = encodeURIComponent(JSON.stringify(options.args));
    payload = body as BodyInit;
  } else {
    headers["Content-Type"] = "application/json";
    payload = JSON.stringify(body);
  }
  let response: Response;
  try {
    response = await fetch(IPC_BASE + encodeURIComponent(command), {
      method: "POST",
      headers,
      body: payload,
    });
  } catch (error) {
    throw new ShellError(
      `sem resposta do aplicativo para ${command}: ${error instanceof Error ? error.message : String(error)}`,
    );
  }
  const type = response.headers.get("Content-Type") ?? "";
  if (response.ok && type.startsWith("application/octet-stream")) {
    return (await response.arrayBuffer()) as T;
  }
  const text = await response.text();
  let value: unknown = null;
  if (text !== "") {
    try {
      value = JSON.parse(text);
    } catch {
      value = text;
    }
  }
  if (!response.ok) {
    throw new ShellError(typeof value === "string" ? value : `${command}: erro ${response.status}`);
  }
  return value as T;
}

export type Unlisten = () => void;

/** Listens to a named shell event; the returned function stops listening. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const b = bridge();
  if (!b) return () => {};
  const id = b.listen(event, handler as (payload: unknown) => void);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    b.unlisten(id);
  };
}
