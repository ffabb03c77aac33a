/** Home screen, documents and start-up. */
export const homeTexts: Readonly<Record<string, string>> = {
  "Sem título": "Untitled",
};
