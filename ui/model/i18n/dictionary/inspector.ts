/** Inspector panels, layers, catalogue and media panels. */
export const inspectorTexts: Readonly<Record<string, string>> = {
  "Luz 1": "Light 1",
  "Luz 2": "Light 2",
  "Luz 3": "Light 3",
  "Luz 4": "Light 4",
};
