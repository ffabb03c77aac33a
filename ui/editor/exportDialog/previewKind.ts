/**
 * How the result view shows a written file: as a picture, as a playing movie, or not at all.
 * ProRes never plays inside the webview, and reading a multi-gigabyte movie into memory just
 * to find that out would be a waste: it goes straight to the middle-frame still.
 */
export type PreviewKind = "picture" | "movie" | "none";

export function previewKind(target: "video" | "image", path: string | null): PreviewKind {
  if (!path) return "none";
  if (target === "image") return "picture";
  const extension = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  return extension === "mp4" || extension === "webm" ? "movie" : "none";
}

/** The file name: the part of the path after its last "/". */
export function fileNameOf(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}
