import { useEffect, useRef, useState } from "react";
import type { FileSummary } from "../../model/files/format";
import { readFileSummary } from "../../model/files/document";

/**
 * The preview of each listed file, read once per path while the home screen shows:
 * absent while reading, null when the file cannot be read as a project.
 */
export function useFilePreviews(paths: readonly string[]): ReadonlyMap<string, FileSummary | null> {
  const [previews, setPreviews] = useState<ReadonlyMap<string, FileSummary | null>>(new Map());
  const requested = useRef(new Set<string>());
  const key = paths.join("\n");

  useEffect(() => {
    for (const path of key ? key.split("\n") : []) {
      if (requested.current.has(path)) continue;
      requested.current.add(path);
      // Kept even when the effect is re-run meanwhile: the path is not asked for twice.
      void readFileSummary(path).then((summary) =>
        setPreviews((m) => new Map(m).set(path, summary)),
      );
    }
  }, [key]);

  return previews;
}
