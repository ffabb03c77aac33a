import * as RadioGroup from "@radix-ui/react-radio-group";
import { languages, type Idioma } from "../../model/i18n";
import { useLanguageStore, useTranslate } from "../language";
import styles from "./LanguageSwitch.module.css";

/** The two-button choice of the interface language, each button in its own language. */
export function LanguageSwitch() {
  const t = useTranslate();
  const idioma = useLanguageStore((s) => s.idioma);
  const definirIdioma = useLanguageStore((s) => s.definirIdioma);
  return (
    <RadioGroup.Root
      className={styles.switch}
      aria-label={t("Idioma / Language")}
      value={idioma}
      onValueChange={(value) => definirIdioma(value as Idioma)}
      orientation="horizontal"
    >
      {languages.map((l) => (
        <RadioGroup.Item key={l.valor} value={l.valor} lang={l.locale} className={styles.option}>
          {l.nome}
        </RadioGroup.Item>
      ))}
    </RadioGroup.Root>
  );
}
