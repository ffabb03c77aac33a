export * from "./animations";
export * from "./apply";
export * from "./build";
export * from "./scenes";
