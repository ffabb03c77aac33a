// The panel's public entry: other folders import only what is named here.
export { HomeScreen } from "./HomeScreen";
