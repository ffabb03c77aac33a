export * from "./crop";
export * from "./siteScroll";
export * from "./imageChecks";
export * from "./siteAddress";
export * from "./projectChecks";
