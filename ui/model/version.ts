/** The application's version, shown in the interface and written into project files. */
export const APP_VERSION = "0.1.0";
