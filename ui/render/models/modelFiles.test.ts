import { afterEach, describe, expect, it, vi } from "vitest";
import {
  loadModel,
  modelFailure,
  readModelNow,
  retryFailedModels,
  setModelBytesSource,
  useModelStatus,
} from "./modelFiles";

const entry = { model: "/models/tijolo-9.glb" };

afterEach(() => {
  setModelBytesSource(null);
  retryFailedModels();
});

describe("a model that cannot be fetched", () => {
  it("is reported with its cause until a retry asks for it again", async () => {
    const source = vi.fn(async () => {
      throw new Error("nenhum manifesto guardado");
    });
    setModelBytesSource(source);

    await expect(loadModel(entry)).rejects.toThrow("nenhum manifesto guardado");
    expect(modelFailure(entry)).toBe("nenhum manifesto guardado");
    expect(useModelStatus.getState().failed.get("tijolo-9")).toBe("nenhum manifesto guardado");
    // Shown again without a retry, it stays failed and is not asked for again.
    expect(readModelNow(entry).state).toBe("error");
    expect(source).toHaveBeenCalledTimes(1);

    retryFailedModels();
    expect(modelFailure(entry)).toBeUndefined();
    expect(useModelStatus.getState().failed.size).toBe(0);
    expect(readModelNow(entry).state).toBe("pending");
    await vi.waitFor(() => expect(modelFailure(entry)).toBe("nenhum manifesto guardado"));
    expect(source).toHaveBeenCalledTimes(2);
  });
});
