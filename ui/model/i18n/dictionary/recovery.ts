/** Surviving a page crash, and pictures or projects that cannot be shown. */
export const recoveryTexts: Readonly<Record<string, string>> = {
  "O editor parou e foi recarregado": "The editor stopped and was reloaded",
  "O processo da página {motivo}.": "The page process {motivo}.",
  falhou: "crashed",
  "excedeu o limite de memória": "exceeded its memory limit",
  "foi encerrado": "was ended",
  "A exportação foi interrompida e o arquivo incompleto foi apagado.":
    "The export was stopped and its unfinished file was deleted.",
  "O projeto não foi reaberto: a página parou de novo logo depois de abri-lo.":
    "The project was not reopened: the page stopped again right after opening it.",
  "O projeto foi reaberto da última gravação automática.":
    "The project was reopened from its last automatic save.",
  "Não foi possível reabrir o projeto.": "The project could not be reopened.",
  "As últimas alterações podem não ter sido mantidas.":
    "The latest changes may not have been kept.",
  "Não puderam ser mantidas: {alteracoes}.": "Could not be kept: {alteracoes}.",
  "Nenhuma alteração se perdeu.": "No changes were lost.",
  "Imagens que não puderam ser abertas": "Pictures that could not be opened",
  "Tela de {aparelho}": "Screen of {aparelho}",
  "Tela externa de {aparelho}": "Cover screen of {aparelho}",
  "Essas telas mostram a tela padrão do aparelho.": "These screens show the device's own screen.",
  "Imagens da internet não são abertas a partir de projetos.":
    "Pictures from the internet are not opened from project files.",
  "Arquivo grande demais para ser um projeto do Pravelin (mais de 512 MB)":
    "File too large to be a Pravelin project (over 512 MB)",
};
