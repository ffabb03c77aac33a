/** Undo history: the notice after an undo or redo, and the labels of the steps it names. */
export const historyTexts: Readonly<Record<string, string>> = {
  "Desfeito: {label}": "Undone: {label}",
  "Refeito: {label}": "Redone: {label}",
  Desfazer: "Undo",
  Refazer: "Redo",
  easing: "easing",
  modo: "mode",
  "enquadrar tudo": "frame all",
  renomear: "rename",
  travar: "lock",
};
