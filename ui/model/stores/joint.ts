/**
 * One view over the two tiers, for the code that reads both: the editor store that views,
 * actions and per-frame code have always used. Its state is the project tier's state and the
 * session tier's state side by side, rebuilt only when one of them changes (so a state read
 * twice without a change is the same object). An edit that writes both tiers runs inside
 * `together`, and subscribers of the joint view then hear of it once, with both tiers changed.
 */
import type { StoreApi } from "zustand/vanilla";
import type { ProjectState, ProjectStore } from "./project";
import type { SessionState, SessionStore } from "./session";

export type EditorState = ProjectState & SessionState;

export interface EditorStore extends StoreApi<EditorState> {
  /** The two tiers themselves, for code that needs only one of them. */
  readonly tiers: { readonly project: ProjectStore; readonly session: SessionStore };
}

type Listener = (state: EditorState, previous: EditorState) => void;

export interface Joint {
  /** Runs `change`; subscribers of the joint view hear once, after it, of everything it did. */
  together(change: () => void): void;
  join(project: ProjectStore, session: SessionStore): EditorStore;
}

export function createJoint(): Joint {
  let depth = 0;
  let tiers: { project: ProjectStore; session: SessionStore } | null = null;
  let state: EditorState | null = null;
  let parts: [ProjectState, SessionState] | null = null;
  let announced: EditorState | null = null;
  const listeners = new Set<Listener>();

  const current = (): EditorState => {
    const { project, session } = tiers!;
    const p = project.getState();
    const s = session.getState();
    if (!state || !parts || parts[0] !== p || parts[1] !== s) {
      parts = [p, s];
      state = { ...p, ...s };
    }
    return state;
  };

  const announce = () => {
    if (depth > 0) return;
    const next = current();
    const previous = announced ?? next;
    if (next === previous) return;
    announced = next;
    for (const listener of [...listeners]) listener(next, previous);
  };

  const together = (change: () => void) => {
    depth++;
    try {
      change();
    } finally {
      depth--;
      announce();
    }
  };

  return {
    together,
    join(project, session) {
      tiers = { project, session };
      announced = current();
      project.subscribe(announce);
      session.subscribe(announce);
      const store: EditorStore = {
        tiers,
        getState: current,
        getInitialState: current,
        subscribe(listener) {
          listeners.add(listener);
          return () => void listeners.delete(listener);
        },
        setState(partial, replace) {
          if (replace) throw new Error("the editor store's tiers are replaced one at a time");
          const patch = typeof partial === "function" ? partial(current()) : partial;
          const own = project.getState();
          const toProject: Partial<ProjectState> = {};
          const toSession: Partial<SessionState> = {};
          for (const [key, value] of Object.entries(patch)) {
            const into = (key in own ? toProject : toSession) as Record<string, unknown>;
            into[key] = value;
          }
          together(() => {
            if (Object.keys(toProject).length > 0) project.setState(toProject);
            if (Object.keys(toSession).length > 0) session.setState(toSession);
          });
        },
      };
      return store;
    },
  };
}
