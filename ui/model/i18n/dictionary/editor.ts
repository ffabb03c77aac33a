/** Editor frame, viewport and timeline. */
export const editorTexts: Readonly<Record<string, string>> = {};
