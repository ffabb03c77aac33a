/**
 * The name a rename leaves, or null when it changes nothing: surrounding spaces go and an
 * empty text keeps the old name. Long names stay whole; the panels cut them when drawing.
 */
export function renamedTo(old: string, typed: string): string | null {
  const name = typed.trim();
  return name.length === 0 || name === old ? null : name;
}
