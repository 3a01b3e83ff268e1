// Every scenario file, one per area so that each can grow without touching the others.
import type { Scenario } from "../scenario";
import player from "./player";
import scene from "./scene";
import screens from "./screens";

export const scenarios: Scenario[] = [...player, ...scene, ...screens];
