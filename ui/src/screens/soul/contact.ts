// The maker's contact page: a web origin chosen at build time (VITE_PELUNE_CONTACT_ORIGIN).
const DEFAULT_ORIGIN = "https://pelune.app";

const origin: string = import.meta.env.VITE_PELUNE_CONTACT_ORIGIN || DEFAULT_ORIGIN;

export const CONTACT_URL = `${origin.replace(/\/+$/, "")}/talk`;
