export * from "./tiers";
export * from "./techniques";
export * from "./select";
export type * from "./types";
