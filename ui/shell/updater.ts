// The shell's update operations.
import { invoke } from "./bridge";

/** A newer version the update feed offers. */
export interface UpdateOffer {
  version: string;
  notes: string;
  pub_date: string;
}

/** Asks the feed; null when the running version is the newest. */
export const checkForUpdate = () => invoke<UpdateOffer | null>("plugin:updater|check");

/** Downloads, verifies and installs the offer of the last check (the restart is separate). */
export const installUpdate = () => invoke<{ version: string }>("plugin:updater|install");
