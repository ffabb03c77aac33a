/**
 * Which formats this platform can write at a given size. ProRes needs the desktop shell's
 * encoder. H.264 goes through the shell's own encoder when there is one, else the webview's
 * must accept the configuration. VP9 needs the webview's encoder, or the shell's own VP9
 * encoder when the webview refuses alpha.
 */
import { exportShell, type ExportShell } from "./bridge";
import { messageOf } from "./errors";
import { isExportFormat, type ExportFormat } from "./formats";

export interface SupportResult {
  supported: boolean;
  reason?: string;
}

export const ONLY_IN_APP = "só no aplicativo, não no navegador";
export const NO_NATIVE_ENCODER = "codificador nativo não encontrado";
export const NO_WEBCODECS = "WebCodecs indisponível neste ambiente";
export const CODEC_REFUSED = "Codec não suportado nesta resolução";

export const SUPPORT_CODECS = { "webm-alpha": "vp09.00.10.08", mp4: "avc1.640028" } as const;

interface EncoderApi {
  isConfigSupported(config: VideoEncoderConfig): Promise<{ supported?: boolean }>;
}

export interface SupportEnv {
  shell: ExportShell;
  encoder: EncoderApi | null;
}

function defaultEnv(): SupportEnv {
  return {
    shell: exportShell(),
    encoder: typeof VideoEncoder === "undefined" ? null : VideoEncoder,
  };
}

let mediaPrimed = false;

/**
 * WebKitGTK's web process aborts when an encoder query is the first thing that touches
 * media; asking a video element about a type once beforehand sets the media stack up.
 */
export function primeMediaStack() {
  if (mediaPrimed || typeof document === "undefined") return;
  mediaPrimed = true;
  try {
    document.createElement("video").canPlayType('video/mp4; codecs="avc1.640028"');
  } catch {
    // Nothing to prime without a DOM.
  }
}

async function askShell(shell: ExportShell, command: string): Promise<boolean> {
  if (!shell.available()) return false;
  try {
    return (await shell.invoke<boolean>(command)) === true;
  } catch {
    return false;
  }
}

async function webCodecsAccepts(
  encoder: EncoderApi,
  config: VideoEncoderConfig,
): Promise<SupportResult> {
  primeMediaStack();
  try {
    const answer = await encoder.isConfigSupported(config);
    return answer.supported ? { supported: true } : { supported: false, reason: CODEC_REFUSED };
  } catch (error) {
    return { supported: false, reason: messageOf(error) };
  }
}

export async function checkFormatSupport(
  format: ExportFormat,
  width: number,
  height: number,
  env: SupportEnv = defaultEnv(),
): Promise<SupportResult> {
  if (!isExportFormat(format))
    return { supported: false, reason: `Formato desconhecido: ${format}` };
  if (format === "png-sequence") return { supported: true };
  if (format === "prores") {
    if (!env.shell.available()) return { supported: false, reason: ONLY_IN_APP };
    return (await askShell(env.shell, "prores_available"))
      ? { supported: true }
      : { supported: false, reason: NO_NATIVE_ENCODER };
  }
  if (format === "webm-alpha") {
    const webcodecs = env.encoder
      ? await webCodecsAccepts(env.encoder, {
          codec: SUPPORT_CODECS["webm-alpha"],
          width,
          height,
          alpha: "keep",
        })
      : { supported: false, reason: NO_WEBCODECS };
    if (webcodecs.supported) return webcodecs;
    if (await shellVp9Accepts(env.shell, width, height)) return { supported: true };
    return webcodecs;
  }
  if (await shellH264Accepts(env.shell, width, height)) return { supported: true };
  if (!env.encoder) return { supported: false, reason: NO_WEBCODECS };
  return webCodecsAccepts(env.encoder, { codec: SUPPORT_CODECS.mp4, width, height });
}

/** Level 6.2's largest frame, in 16 × 16 macroblocks. */
const SHELL_H264_MAX_MACROBLOCKS = 139264;

/**
 * The shell's H.264 encoder (libx264) takes any even size up to the largest level's frame.
 * It is preferred to the webview's, which does not keep to the bitrate or the level asked.
 */
export async function shellH264Accepts(shell: ExportShell, width: number, height: number) {
  const macroblocks = Math.ceil(width / 16) * Math.ceil(height / 16);
  if (macroblocks > SHELL_H264_MAX_MACROBLOCKS) return false;
  return askShell(shell, "h264_available");
}

/** The shell's VP9 encoder takes any even size up to libvpx's limit. */
const SHELL_VP9_MAX_SIDE = 16384;

export async function shellVp9Accepts(shell: ExportShell, width: number, height: number) {
  if (width > SHELL_VP9_MAX_SIDE || height > SHELL_VP9_MAX_SIDE) return false;
  return askShell(shell, "vp9_available");
}

/** True when VP9 with alpha must go through the shell because the webview refuses it. */
export async function vp9AlphaNeedsShell(
  width: number,
  height: number,
  env: SupportEnv = defaultEnv(),
): Promise<boolean> {
  if (env.encoder) {
    const direct = await webCodecsAccepts(env.encoder, {
      codec: SUPPORT_CODECS["webm-alpha"],
      width,
      height,
      alpha: "keep",
    });
    if (direct.supported) return false;
  }
  return shellVp9Accepts(env.shell, width, height);
}
