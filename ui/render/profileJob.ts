import type { Project } from "../model/project";
import { profileRender } from "./profile";
import { RenderRegistry } from "./registry";

/** A headless job format for the render benchmark: the per-pass profile of every frame, in both modes. */
export const RENDER_PROFILE = "render-profile";

/** Runs the profile and prints it as one line of JSON after "[perfil] ". */
export async function runRenderProfile(
  project: Project,
  width: number,
  height: number,
  times: number[],
): Promise<string> {
  const gl = RenderRegistry.state?.gl;
  if (!gl) throw new Error("Viewport não está pronto para exportar");
  const profile = await profileRender(project, gl, width, height, times);
  console.info(`[perfil] ${JSON.stringify(profile)}`);
  return `${RENDER_PROFILE} ${times.length} quadros`;
}
