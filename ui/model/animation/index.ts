export * from "./background";
export * from "./easing";
export * from "./evaluate";
export * from "./keyframes";
export * from "./properties";
export * from "./targets";
