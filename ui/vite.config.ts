import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { modelsFromLibrary } from "./render/dev/modelsPlugin";

// The shell embeds `dist/` and serves it on app://localhost/, so every asset
// path must be relative to the page rather than to a web server root.
export default defineConfig({
  base: "./",
  plugins: [react(), modelsFromLibrary("../library")],
  server: { port: 1420, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, chunkSizeWarningLimit: 4096 },
});
