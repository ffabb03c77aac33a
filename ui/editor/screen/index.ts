// The screen tab's public entry: other folders import only what is named here.
export { COVER_HISTORY, SCREEN_HISTORY, ScreenTab } from "./ScreenTab";
export { mountScreenTabTestHost } from "./ScreenTabTestHost";
