/** A new random version-4 UUID text from the platform's cryptographic source. */
export function newId(): string {
  return crypto.randomUUID();
}
