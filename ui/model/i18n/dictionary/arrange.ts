/** Arranging the scene: layer rows, renaming and locking, framing, replacing by a scene. */
export const arrangeTexts: Readonly<Record<string, string>> = {
  "Substituir a cena?": "Replace the scene?",
  "Montar esta cena tira do projeto os aparelhos que estão nele, com as animações deles.":
    "Setting up this scene takes the project's devices out, with their animation.",
  Substituir: "Replace",
  "Montar num projeto novo": "Set up in a new project",
  "Enquadrar tudo": "Frame all",
  "enquadrar tudo": "frame all",
  Travar: "Lock",
  Destravar: "Unlock",
  "Travado: não se move no viewport": "Locked: cannot be moved in the viewport",
  "Renomear (duplo clique)": "Rename (double-click)",
  "Nome da camada": "Layer name",
  "Mais ações": "More actions",
  renomear: "rename",
  travar: "lock",
};
