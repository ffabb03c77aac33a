import { afterEach, describe, expect, it } from "vitest";
import { renderToString } from "react-dom/server";
import { useLanguageStore, useTranslate } from "./language";

function Title() {
  const t = useTranslate();
  const idioma = useLanguageStore((s) => s.idioma);
  return <h1 lang={idioma}>{`${t("Sem título")} · ${t("{n} aparelhos", { n: 2 })}`}</h1>;
}

afterEach(() => useLanguageStore.getState().definirIdioma("pt"));

describe("useTranslate", () => {
  it("renders in the current language", () => {
    expect(renderToString(<Title />)).toContain("Sem título · 2 aparelhos");
    useLanguageStore.getState().definirIdioma("en");
    const html = renderToString(<Title />);
    expect(html).toContain('lang="en"');
    expect(html).toContain("Untitled · 2 devices");
  });
});
