// Asking the user for a picture: the native open dialog inside the shell, a file input in a
// plain browser. Either way the answer is a data URL that is known to decode as an image.
import { inDesktopShell } from "./bridge";
import { openDialog, readFile } from "./plugins";

const EXTENSIONS = ["png", "jpg", "jpeg", "webp", "gif", "bmp", "avif"];
const MIME: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
  bmp: "image/bmp",
  avif: "image/avif",
};

/** pt-BR; the panel that asked translates it. */
export const UNREADABLE_IMAGE = "Não foi possível ler a imagem.";

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error(UNREADABLE_IMAGE));
    reader.readAsDataURL(blob);
  });
}

async function checkedImage(blob: Blob): Promise<string> {
  const url = await readAsDataUrl(blob);
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
  } catch {
    throw new Error(UNREADABLE_IMAGE);
  }
  return url;
}

function chooseInBrowser(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/*";
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
}

/**
 * Lets the user choose a picture. Resolves with its data URL, or null when the choice was
 * cancelled; rejects with a message to show when the file cannot be read as an image.
 */
export async function pickImage(title?: string, filterName?: string): Promise<string | null> {
  const file = inDesktopShell() ? await pickImageFile(title, filterName) : await chooseInBrowser();
  return file ? checkedImage(file) : null;
}

/**
 * The shell's own open dialog for a picture: the caller's (translated) title, only picture
 * files shown, starting where the user last chose a file. Resolves with the file read, or null
 * when the choice was cancelled; rejects with UNREADABLE_IMAGE when it cannot be read.
 */
export async function pickImageFile(title?: string, filterName = "Imagens"): Promise<File | null> {
  const path = await openDialog({ title, filters: [{ name: filterName, extensions: EXTENSIONS }] });
  if (!path) return null;
  const ext = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  let bytes: Uint8Array;
  try {
    bytes = await readFile(path);
  } catch {
    throw new Error(UNREADABLE_IMAGE);
  }
  const name = path.slice(path.lastIndexOf("/") + 1);
  return new File([bytes as BlobPart], name, { type: MIME[ext] ?? "image/*" });
}
