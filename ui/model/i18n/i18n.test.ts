import { afterEach, describe, expect, it } from "vitest";
import {
  createLanguageStore,
  decimalSeparator,
  englishDictionary,
  fillPlaceholders,
  formatNumber,
  initialLanguage,
  languageStore,
  translate,
  translateMessage,
  type LanguageStorage,
} from "./index";

function memoryStorage(
  initial: Record<string, string> = {},
): LanguageStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => {
      data[k] = v;
    },
  };
}

const brokenStorage: LanguageStorage = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("full");
  },
};

const setLanguage = (l: "pt" | "en") => languageStore.getState().definirIdioma(l);
afterEach(() => setLanguage("pt"));

describe("initial language", () => {
  it.each([
    ["a remembered choice", { "pravelin.idioma": "en" }, "pt-BR", "en"],
    ["an unknown stored value, Portuguese platform", { "pravelin.idioma": "fr" }, "pt-BR", "pt"],
    ["Portuguese of Portugal", {}, "pt-PT", "pt"],
    ["an upper-case tag", {}, "PT", "pt"],
    ["Spanish", {}, "es-ES", "en"],
    ["no platform tag", {}, undefined, "pt"],
    ["an empty platform tag", {}, "", "pt"],
  ])("%s", (_label, stored, platform, expected) => {
    expect(initialLanguage(memoryStorage(stored), platform)).toBe(expected);
  });

  it("lets the platform decide when storage cannot be read", () => {
    expect(initialLanguage(brokenStorage, "en-GB")).toBe("en");
  });
});

describe("language store", () => {
  it("remembers the choice and applies it", () => {
    const storage = memoryStorage();
    const store = createLanguageStore(storage, "pt-BR");
    store.getState().definirIdioma("en");
    expect(store.getState().idioma).toBe("en");
    expect(storage.data["pravelin.idioma"]).toBe("en");
  });

  it("still switches when storage refuses the write", () => {
    const store = createLanguageStore(brokenStorage, "pt-BR");
    store.getState().definirIdioma("en");
    expect(store.getState().idioma).toBe("en");
  });
});

describe("translate", () => {
  it.each<[string, "pt" | "en", Record<string, number | string> | undefined, string]>([
    ["Sem título", "en", undefined, "Untitled"],
    ["Sem título", "pt", undefined, "Sem título"],
    ["Texto que ninguém traduziu", "en", undefined, "Texto que ninguém traduziu"],
    ["{n} aparelhos", "en", { n: 3 }, "3 devices"],
    ["{n} aparelhos", "en", undefined, "{n} devices"],
    ["{n} aparelhos", "pt", { n: 3 }, "3 aparelhos"],
    ['Aplicar "{nome}"', "en", { nome: "Giro" }, 'Apply "Giro"'],
    ["Baixando o modelo 3D — {pct}%", "en", { pct: 42 }, "Downloading 3D model — 42%"],
    [
      "Montar a cena {nome} ({n} aparelhos)",
      "en",
      { nome: "Trio" },
      "Set up the Trio scene ({n} devices)",
    ],
    ["Remover keyframe", "en", undefined, "Remove keyframe"],
    ["Criar keyframe", "en", undefined, "Add keyframe"],
  ])("%s in %s", (text, language, params, expected) => {
    setLanguage(language);
    expect(translate(text, params)).toBe(expected);
  });

  it.each([
    ["{a} e {b}", { a: 1 }, "1 e {b}"],
    ["{a}{a}", { a: "x" }, "xx"],
    ["{nome_2}", { nome_2: 0 }, "0"],
    ["{ a } {}", { a: 1 }, "{ a } {}"],
    ["{toString}", {}, "{toString}"],
  ])("fills %s", (text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });

  it("keeps the same placeholders in every English entry", () => {
    const names = (t: string) => [...t.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
    for (const [pt, en] of englishDictionary) expect([pt, names(en)]).toEqual([pt, names(pt)]);
  });
});

describe("translateMessage", () => {
  it.each([
    // The shell's message, the language, what the user reads.
    [
      "sem acesso ao acervo (Could not connect to 127.0.0.1: Connection refused) e nenhum manifesto guardado",
      "en",
      "no access to the model library (Could not connect to 127.0.0.1: Connection refused) and no stored manifest",
    ],
    [
      "não baixei iphone-17-pro: estado HTTP 404",
      "en",
      "couldn't download iphone-17-pro: estado HTTP 404",
    ],
    ["nenhum manifesto guardado", "en", "no stored manifest"],
    // Details with the pattern's own characters stay whole.
    ["não criei /tmp/a (1).glb: sem espaço", "en", "couldn't create /tmp/a (1).glb: sem espaço"],
    ["uma mensagem que o dicionário não tem", "en", "uma mensagem que o dicionário não tem"],
    ["nenhum manifesto guardado", "pt", "nenhum manifesto guardado"],
  ] as const)("%s (%s)", (message, idioma, expected) => {
    expect(translateMessage(message, idioma)).toBe(expected);
  });
});

describe("formatNumber", () => {
  it.each<["pt" | "en", number, number | undefined, string]>([
    ["pt", 12.34, 1, "12,3"],
    ["pt", 2, 1, "2"],
    ["pt", 50, 0, "50"],
    ["pt", 3.5, 2, "3,50"],
    ["pt", 3, undefined, "3"],
    ["pt", -0.25, 1, "-0,3"],
    ["pt", -0.04, 1, "0"],
    ["pt", -0.001, 2, "0,00"],
    ["en", 3, 1, "3"],
    ["en", 1234.56, 1, "1234.6"],
  ])("%s: (%f, %s)", (language, n, decimals, expected) => {
    setLanguage(language);
    expect(formatNumber(n, decimals)).toBe(expected);
  });

  it("uses the locale's decimal separator", () => {
    expect(decimalSeparator()).toBe(",");
    setLanguage("en");
    expect(decimalSeparator()).toBe(".");
  });
});
