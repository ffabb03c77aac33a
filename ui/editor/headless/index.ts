// The headless run's public entry: other folders import only what is named here.
export { HeadlessStage } from "./HeadlessStage";
