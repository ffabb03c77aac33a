/**
 * Pictures from a project, opened the way the picture picker opens a chosen file: the address
 * must be local, the size read from the header must be within the picker's limits, and the
 * pixels must decode completely before anything uses them. A picture whose data is damaged
 * would otherwise reach the GPU half decoded, which takes the whole page process down.
 * What could not be opened is remembered by address, with its reason, for the readiness check
 * of headless exports and for the notice that tells the user.
 */
import {
  IMAGE_TOO_LARGE,
  IMAGE_UNREADABLE,
  imageTooLarge,
  sourceProblem,
} from "../model/screenMedia";

/** A pt-BR reason with its parameters, translated where shown. */
export class PictureProblem extends Error {
  constructor(
    readonly text: string,
    readonly params: Record<string, string | number> = {},
  ) {
    super(text);
    this.name = "PictureProblem";
  }
}

const problems = new Map<string, PictureProblem>();
const listeners = new Set<() => void>();
let version = 0;

function changed() {
  version++;
  for (const listener of listeners) listener();
}

/** Why the picture at this address could not be opened, if it could not. */
export function pictureProblem(url: string): PictureProblem | undefined {
  return problems.get(url);
}

/** For `useSyncExternalStore`: changes whenever a picture fails or recovers. */
export function subscribePictureProblems(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
export const pictureProblemsVersion = () => version;

function sameOrigin(url: string): boolean {
  return typeof location !== "undefined" && url.startsWith(`${location.origin}/`);
}

function loaded(image: HTMLImageElement, url: string): Promise<void> {
  return new Promise((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new PictureProblem(IMAGE_UNREADABLE));
    image.src = url;
  });
}

async function open(url: string): Promise<HTMLImageElement> {
  const refused = sameOrigin(url) ? null : sourceProblem(url);
  if (refused) throw new PictureProblem(refused);
  const image = new Image();
  if (!url.startsWith("data:")) image.crossOrigin = "anonymous";
  image.decoding = "async";
  try {
    await loaded(image, url);
    const width = image.naturalWidth;
    const height = image.naturalHeight;
    if (!(width > 0 && height > 0)) throw new PictureProblem(IMAGE_UNREADABLE);
    // Known from the header: a huge picture is refused before its pixels are decoded.
    if (imageTooLarge(width, height)) {
      throw new PictureProblem(IMAGE_TOO_LARGE, { largura: width, altura: height });
    }
    try {
      await image.decode();
    } catch {
      throw new PictureProblem(IMAGE_UNREADABLE);
    }
    return image;
  } catch (error) {
    image.removeAttribute("src");
    throw error;
  }
}

/**
 * The decoded picture at `url`; fails with a `PictureProblem` (also remembered for the
 * address) when it is remote, too large or cannot be decoded completely.
 */
export async function openProjectPicture(url: string): Promise<HTMLImageElement> {
  try {
    const image = await open(url);
    if (problems.delete(url)) changed();
    return image;
  } catch (error) {
    const problem = error instanceof PictureProblem ? error : new PictureProblem(IMAGE_UNREADABLE);
    problems.set(url, problem);
    changed();
    throw problem;
  }
}
