/**
 * Error messages of the interface and of the desktop shell. The shell's texts carry "{}"
 * where it inserts a detail; those stay as they are in both languages.
 */
export const errorTexts: Readonly<Record<string, string>> = {
  // Documents
  "Arquivo inválido: não é um projeto do Pravelin": "Invalid file: not a Pravelin project",
  "Este projeto foi salvo numa versão mais nova do aplicativo":
    "This project was saved with a newer version of the app",
  "Salvar só funciona no aplicativo": "Saving only works in the app",
  "Abrir só funciona no aplicativo": "Opening only works in the app",
  "Não foi possível gravar o arquivo: ": "Couldn't write the file: ",
  "Uma exportação está em andamento. Ela termina primeiro.":
    "An export is in progress. It finishes first.",

  // Models and screens
  "Este aparelho não tem modelo 3D": "This device has no 3D model",
  "A gravação não tem trilha de vídeo": "The recording has no video track",
  "Sem quadro no instante {instante}s": "No frame at {instante}s",
  "A gravação de sites só funciona no aplicativo": "Site recording only works in the app",
  "A gravação não pôde ser lida": "The recording could not be read",

  // Export
  "Viewport não está pronto para exportar": "The viewport isn't ready to export",
  "contexto 2D indisponível para o fundo": "2D context unavailable for the background",
  "Contexto 2D indisponível para o fundo": "2D context unavailable for the background",
  "contexto 2D indisponível": "2D context unavailable",
  "só no aplicativo, não no navegador": "only in the app, not in the browser",
  "codificador nativo não encontrado": "native encoder not found",
  "WebCodecs indisponível neste ambiente": "WebCodecs unavailable in this environment",
  "Codec não suportado nesta resolução": "Codec not supported at this resolution",
  "Formato indisponível": "Format unavailable",
  Cancelado: "Canceled",
  "Exportação cancelada": "Export canceled",
  "O codificador não devolveu dados": "The encoder returned no data",
  "Falha ao gerar o quadro {n}": "Couldn't generate frame {n}",
  "Falha ao gerar a imagem": "Couldn't generate the image",
  "Este formato só está disponível no aplicativo": "This format is only available in the app",

  // Desktop shell
  "estado corrompido": "corrupted state",
  "já existe uma exportação em andamento": "an export is already in progress",
  "codificador ProRes não encontrado": "ProRes encoder not found",
  "não foi possível iniciar o codificador: {}": "couldn't start the encoder: {}",
  "falha ao abrir a entrada do codificador": "couldn't open the encoder's input",
  "o quadro precisa vir como dado binário": "the frame must be sent as binary data",
  "nenhuma exportação em andamento": "no export in progress",
  "quadro com {} bytes; esperados {}": "frame with {} bytes; expected {}",
  "entrada do codificador fechada": "encoder input closed",
  "falha ao enviar o quadro: {}": "couldn't send the frame: {}",
  "falha ao aguardar o codificador: {}": "couldn't wait for the encoder: {}",
  "o codificador terminou com erro": "the encoder ended with an error",
  "nenhum quadro recebido": "no frame received",
  "sem diretório de dados: {}": "no data folder: {}",
  "não criei {}: {}": "couldn't create {}: {}",
  "id de modelo inválido: {}": "invalid model id: {}",
  "nenhum manifesto guardado": "no stored manifest",
  "sem acesso ao acervo ({}) e nenhum manifesto guardado":
    "no access to the model library ({}) and no stored manifest",
  "manifesto guardado ilegível: {}": "stored manifest unreadable: {}",
  "o acervo não tem {}": "the library doesn't have {}",
  "não baixei {}: {}": "couldn't download {}: {}",
  "download interrompido: {}": "download interrupted: {}",
  "{} chegou corrompido": "{} arrived corrupted",
  "não gravei o cache: {}": "couldn't write the cache: {}",
  "o endereço precisa começar com http:// ou https://":
    "the address must start with http:// or https://",
  "gravador de sites não encontrado": "site recorder not found",
  "falha ao iniciar a gravação: {}": "couldn't start the recording: {}",
  "falha ao executar a gravação: {}": "couldn't run the recording: {}",
  "não foi possível gravar o site": "couldn't record the site",
  "falha ao ler o vídeo: {}": "couldn't read the video: {}",
  "o projeto ainda não abriu (tela inicial)": "the project hasn't opened yet (home screen)",
  "o viewport ainda não montou": "the viewport hasn't mounted yet",
  "motivo desconhecido": "unknown reason",
};
