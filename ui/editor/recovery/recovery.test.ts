import { describe, expect, it } from "vitest";
import { unsavedEdits } from "../../model/files/session";
import { project } from "../../model/testing/builders";
import { recoveryLines, type RecoveryRecord } from "./recovery";

describe("edits not yet written", () => {
  const [a, b, c] = [project(), project(), project()];
  const steps = [
    { project: a, label: "mover device" },
    { project: b, label: "girar câmera" },
  ];
  it.each([
    ["the current project is written", steps, c, c, []],
    ["written before the last step", steps, c, b, ["girar câmera"]],
    ["written before both", steps, c, a, ["mover device", "girar câmera"]],
    ["nothing written yet", steps, c, null, ["mover device", "girar câmera"]],
    ["the written project left the history", steps, c, project(), null],
  ])("%s", (_label, past, current, written, expected) => {
    expect(unsavedEdits(past, current, written)).toEqual(expected);
  });
});

describe("what the reloaded page tells the user", () => {
  const record = (over: Partial<RecoveryRecord> = {}): RecoveryRecord => ({
    reason: "falhou",
    exportStopped: false,
    reopen: true,
    session: { path: "/p.pravelin", draftId: null, home: false, unsaved: [] },
    ...over,
  });
  const texts = (r: RecoveryRecord, reopened: boolean | null) =>
    recoveryLines({ record: r, reopened }).map((l) => l.text);

  it.each([
    [
      "reopened, nothing lost",
      record(),
      true,
      [
        "O processo da página {motivo}.",
        "O projeto foi reaberto da última gravação automática.",
        "Nenhuma alteração se perdeu.",
      ],
    ],
    [
      "during an export, with edits lost",
      record({
        exportStopped: true,
        session: { path: null, draftId: "r1", home: false, unsaved: ["mover device"] },
      }),
      true,
      [
        "O processo da página {motivo}.",
        "A exportação foi interrompida e o arquivo incompleto foi apagado.",
        "O projeto foi reaberto da última gravação automática.",
        "Não puderam ser mantidas: {alteracoes}.",
      ],
    ],
    [
      "died again right after reopening",
      record({ reopen: false }),
      null,
      [
        "O processo da página {motivo}.",
        "O projeto não foi reaberto: a página parou de novo logo depois de abri-lo.",
        "Nenhuma alteração se perdeu.",
      ],
    ],
    [
      "at home",
      record({ session: { path: null, draftId: null, home: true, unsaved: [] } }),
      null,
      ["O processo da página {motivo}."],
    ],
  ])("%s", (_label, r, reopened, expected) => {
    expect(texts(r, reopened)).toEqual(expected);
  });
});
