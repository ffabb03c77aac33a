// The theme: named colours, radii and sizes. Importing it once styles the whole document.
import "./theme.css";
import { applySizeTokens } from "./sizes";

if (typeof document !== "undefined") applySizeTokens(document.documentElement);

export * from "./panelLayout";
export * from "./sizes";
