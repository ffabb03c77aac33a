/**
 * The hover outline is a page element over the canvas, moved by transform so
 * hovering never redraws the scene.
 */
let element: HTMLElement | null = null;
let owner: string | null = null;

export const hoverOutline = {
  attach(el: HTMLElement | null) {
    element = el;
  },
  show(id: string, x: number, y: number, w: number, h: number) {
    if (!element) return;
    owner = id;
    element.style.transform = `translate(${x}px, ${y}px)`;
    element.style.width = `${w}px`;
    element.style.height = `${h}px`;
    element.style.opacity = "1";
  },
  hide(id: string) {
    if (!element || (owner !== null && owner !== id)) return;
    owner = null;
    element.style.opacity = "0";
  },
};
