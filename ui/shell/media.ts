// WebKitGTK's web process aborts inside GStreamer when a WebCodecs support
// query is the first thing to touch media. Touching the media stack once
// through a <video> element beforehand avoids it.
let warmedUp = false;

/** Call before the first WebCodecs use (VideoEncoder, VideoDecoder, isConfigSupported). */
export function warmUpMedia(): void {
  if (warmedUp || typeof document === "undefined") return;
  warmedUp = true;
  const video = document.createElement("video");
  video.canPlayType('video/mp4; codecs="avc1.42E01E"');
  video.canPlayType('video/webm; codecs="vp9"');
}
