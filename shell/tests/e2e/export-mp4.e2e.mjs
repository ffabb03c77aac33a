import { exportSpec } from "./export-headless.mjs";

export default exportSpec("mp4");
