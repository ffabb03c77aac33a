/** The colours offered for a light, in the order the picker shows them; names are pt-BR texts. */
export const LIGHT_PRESETS = [
  { name: "Branco", hex: "#FFFFFF" },
  { name: "Quente", hex: "#FFD8A8" },
  { name: "Frio", hex: "#BFD9FF" },
  { name: "Âmbar", hex: "#FFA94D" },
  { name: "Rosa", hex: "#FF8FB1" },
  { name: "Violeta", hex: "#B197FC" },
  { name: "Ciano", hex: "#66D9E8" },
  { name: "Verde", hex: "#8CE99A" },
] as const;
