// The web UI's only way to the native side. Every call goes through WebKit's script message
// handler "pelune", whose postMessage answers with a promise (resolved with the answer's JSON
// value, rejected with an error text). Events come back through window.__PELUNE_DISPATCH__.

export type BridgeKind = "invoke" | "shell";

export interface BridgeMessage {
  kind: BridgeKind;
  name: string;
  args: Record<string, unknown>;
}

export interface NativeHandler {
  postMessage(message: BridgeMessage): unknown;
}

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T = unknown> = (event: BridgeEvent<T>) => void;
export type UnlistenFn = () => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { pelune?: NativeHandler } };
    __PELUNE_DISPATCH__?: (event: string, payload: unknown) => void;
  }
}

// Rejections always carry a text, whatever the native side or the engine rejected with.
function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  // An Error or a DOMException (not an Error in every engine).
  const message = (reason as { message?: unknown } | null)?.message;
  if (typeof message === "string") return message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

function post(kind: BridgeKind, name: string, args: Record<string, unknown>): Promise<unknown> {
  const handler = window.webkit?.messageHandlers?.pelune;
  if (!handler) return Promise.reject("the native bridge is not available");
  let reply: unknown;
  try {
    reply = handler.postMessage({ kind, name, args });
  } catch (e) {
    // Arguments that cannot be sent (a function, a cycle) throw here, before anything is sent.
    return Promise.reject(errorText(e));
  }
  if (!(reply instanceof Promise) && typeof (reply as PromiseLike<unknown>)?.then !== "function") {
    // A handler registered without a reply would leave the call pending for ever.
    return Promise.reject(`no reply from the native side for ${name}`);
  }
  return Promise.resolve(reply as PromiseLike<unknown>).then(
    (value) => value,
    (reason) => Promise.reject(errorText(reason)),
  );
}

/** Where the page reads a command without arguments through its own origin's scheme. */
export const READ_PATH = "/.read/";

/**
 * Reads a command without arguments through the page's own scheme rather than a script message,
 * whose reply makes the native side start a script engine each time: a poll that runs all day
 * costs a third as much so. Resolves with its answer, rejects with its error text.
 */
export async function read<T = unknown>(name: string): Promise<T> {
  let response: Response;
  try {
    response = await fetch(READ_PATH + name);
  } catch (e) {
    throw errorText(e);
  }
  if (!response.ok) throw (await response.text()) || `${name}: ${response.status}`;
  return (await response.json()) as T;
}

/** Calls one of the program's commands; resolves with its answer, rejects with its error text. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return post("invoke", name, args) as Promise<T>;
}

interface Listener {
  event: string;
  handler: EventHandler<never>;
}

const listeners = new Map<number, Listener>();

// Subscriptions on their way to the native side, each with the events that came meanwhile: the
// native side sends the events it held for a subscription right after answering it, and the page
// may run them before the answer's continuation has stored the listener.
interface Registering {
  event: string;
  early: unknown[];
}
const registering = new Set<Registering>();

function dispatch(event: string, payload: unknown): void {
  for (const r of registering) if (r.event === event) r.early.push(payload);
  // A snapshot: handlers may subscribe or unsubscribe while the event is delivered.
  for (const [id, listener] of [...listeners]) {
    if (listener.event !== event || !listeners.has(id)) continue;
    try {
      (listener.handler as EventHandler)({ event, id, payload });
    } catch (e) {
      // One failing handler must not keep the event from the others.
      console.error(`listener of ${event} failed:`, e);
    }
  }
}

window.__PELUNE_DISPATCH__ = dispatch;

/**
 * Subscribes to a native event. Resolves, once the native side has registered the subscription,
 * with the function that cancels it; the handler is called once per event until then.
 */
export async function listen<T = unknown>(
  event: string,
  handler: EventHandler<T>,
): Promise<UnlistenFn> {
  const pending: Registering = { event, early: [] };
  registering.add(pending);
  let id: unknown;
  try {
    id = await post("shell", "event.listen", { event });
  } finally {
    registering.delete(pending);
  }
  if (typeof id !== "number") throw `event.listen answered no id for ${event}`;
  listeners.set(id, { event, handler: handler as EventHandler<never> });
  for (const payload of pending.early) {
    if (!listeners.has(id)) break;
    try {
      handler({ event, id, payload } as BridgeEvent<T>);
    } catch (e) {
      console.error(`listener of ${event} failed:`, e);
    }
  }
  return () => {
    if (!listeners.delete(id)) return;
    post("shell", "event.unlisten", { event, id }).catch(() => {
      // The local handler is already gone; a failed native unsubscribe changes nothing here.
    });
  };
}

/** The application's version, as the application configuration holds it. */
export function getVersion(): Promise<string> {
  return post("shell", "app.version", {}) as Promise<string>;
}

/** Opens a mailto, tel, http or https address with the system's default handler. */
export async function openUrl(url: string): Promise<void> {
  await post("shell", "opener.open_url", { url });
}
