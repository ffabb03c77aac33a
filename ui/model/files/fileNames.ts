/**
 * File names made from a project name. The name is free text the user types, but every file
 * named after it (the suggested project file, exported movies and stills, the entries of a
 * PNG sequence ZIP) must land where it is put: in the chosen folder, or at the archive's root.
 */

/** Both separators: a ZIP may be unpacked where "\" divides folders too. */
const SEPARATORS = /[/\\]+/;

/**
 * The project name as one path part: separators become "-", and the "." and ".." parts that
 * would climb out of the folder are dropped. A name left empty gives `fallback`.
 */
export function safeBaseName(name: string, fallback: string): string {
  const parts = name
    .split(SEPARATORS)
    .filter((part) => part !== "" && part !== "." && part !== "..");
  return parts.join("-") || fallback;
}
