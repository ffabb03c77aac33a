/**
 * Writes the example projects of this folder. Run from the repository root:
 *   (cd ui && npx tsx ../examples/generate.ts)
 * The files are committed; rerun only when the examples should change.
 */
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { useEditorStore } from "../ui/model/editorStore";
import { serializeProject } from "../ui/model/files/format";
import { createDefaultProject, type Project } from "../ui/model/project";

const folder = new URL(".", import.meta.url).pathname;
const editor = () => useEditorStore.getState();

function write(file: string, project: Project) {
  writeFileSync(join(folder, file), serializeProject(project) + "\n");
  console.log(
    `${file}: ${project.devices.length} device(s), ${project.duration} s`,
  );
}

// A phone turning from profile to face the camera (an animation preset), transparent
// background. Every example keeps its devices whole in every frame.
editor().loadProject({
  ...createDefaultProject("iphone-17-pro"),
  name: "Telefone girando",
});
editor().applyAnimPreset("de-perfil");
// The preset's camera starts close; a slightly smaller phone keeps a margin above and below.
editor().updateDevice(editor().project.devices[0].id, { scale: 0.8 });
write("telefone-girando.pravelin", editor().project);

// A laptop opening its lid over two seconds, on a plain dark background.
editor().loadProject({
  ...createDefaultProject("macbook-pro-m3-14-inch"),
  name: "Notebook abrindo",
});
{
  const id = editor().project.devices[0].id;
  editor().setBackground({ type: "color", color: "#1c1c1e" });
  editor().updateDevice(id, { rotation: [12, -20, 0] });
  // Far enough back and low enough that the base's front edge, tilted towards the camera,
  // stays in frame below the open lid.
  editor().updateCamera({ position: [0, -2.5, 52] });
  editor().addKeyframe(id, "lidOpen", 0, 0, { kind: "easeInOut" });
  editor().addKeyframe(id, "lidOpen", 2, 1, { kind: "easeInOut" });
  editor().setDuration(2);
}
write("notebook-abrindo.pravelin", editor().project);

// A family of devices on a gradient, with the camera drifting across the group.
editor().loadProject({
  ...createDefaultProject(),
  name: "Familia no gradiente",
});
editor().applyScenePreset("apple-device-family");
editor().setBackground({
  type: "gradient",
  from: "#4c6ef5",
  to: "#c084fc",
  angle: 135,
});
editor().updateCamera({ position: [0, 13, 66], rotation: [-3, 0, 0] });
editor().addKeyframe("camera", "position.0", 0, -5, { kind: "easeInOut" });
editor().addKeyframe("camera", "position.0", 2, 5, { kind: "easeInOut" });
editor().setDuration(2);
write("familia-gradiente.pravelin", editor().project);
