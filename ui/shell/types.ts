// Records that cross the bridge.

/** A headless export job read from the command line. */
export interface ExportJob {
  out: string;
  format: string;
  height: number;
  fps: number;
}

/** Progress of a model download ("modelo:progresso"). */
export interface Progresso {
  modelo: string;
  recebidos: number;
  total: number;
}

export interface RecordSiteArgs {
  url: string;
  width: number;
  height: number;
  scale: number;
  safeTop: number;
}

export interface ProresBeginArgs {
  width: number;
  height: number;
  fps: number;
  path: string;
}
