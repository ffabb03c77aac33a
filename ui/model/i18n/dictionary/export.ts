/** Export dialog and export messages. */
export const exportTexts: Readonly<Record<string, string>> = {};
