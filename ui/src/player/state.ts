// The player's one mutable record: the scene's fields and the player's own. It lives in a ref:
// frames read and write it without re-rendering the component.
import type { Hsl } from "../catalogue/types";
import type { SceneState } from "../scene/types";

export interface PlayerState extends SceneState {
  waiting: boolean;
  paused: boolean;
  introTime: number;
  phaseIndex: number;
  phaseTime: number;
  round: number;
  promptTime: number;
  promptOpacity: number;
  targetBgColor: Hsl;
  labelOpacity: number;
  nameOpacity: number;
  subtitleOpacity: number;
  shownLabel: string;
  prevLabel: string;
  labelT: number;
}
