/** Errors of the export pipeline. Cancellations are `AbortError`s and are never shown. */

export const CANCELLED = "Cancelado";
export const EXPORT_CANCELLED = "Exportação cancelada";

export function abortError(message: string): Error {
  const error = new Error(message);
  error.name = "AbortError";
  return error;
}

export function isAbortError(error: unknown): boolean {
  return error instanceof Error && error.name === "AbortError";
}

/** The text to show for a failure: an error's message, or the shell's own error text. */
export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

export function throwIfCancelled(signal: AbortSignal | undefined) {
  if (signal?.aborted) throw abortError(EXPORT_CANCELLED);
}
