// Every command of the table through the real bridge; the ProRes file the
// page wrote is checked with ffprobe.
import { execFileSync } from "node:child_process";

export default {
  page: "commands.html",
  timeoutMs: 120000,
  // Nothing listens here: model calls fail fast instead of reaching a real service.
  env: { PRAVELIN_API_BASE: "http://127.0.0.1:9" },
  check({ home }) {
    let detail = "";
    let ok = false;
    try {
      detail = execFileSync(
        "ffprobe",
        ["-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,nb_read_frames,pix_fmt", "-of", "csv=p=0", home + "/curto.mov"],
        { encoding: "utf8" },
      ).trim();
      ok = detail.startsWith("prores,64,48,") && detail.endsWith(",6");
    } catch (e) {
      detail = String(e);
    }
    return [{ name: "ffprobe reads the ProRes movie: " + detail, ok, detail }];
  },
};
