// A stand-in for the native side of the bridge: records every message and answers from the
// handlers a test gives. Events go through the same window.__PELUNE_DISPATCH__ the native side
// uses, and only to subscribed events, as the native side does.
import type { CommandArgs, CommandName } from "../api/commands";
import { READ_PATH, type BridgeMessage } from "../bridge";

export type MockAnswer = (args: Record<string, unknown>) => unknown;

/**
 * The commands' stand-in bodies, by the commands' own table. Any answer may be given, so a test
 * can play a native side that answers what it should not.
 */
export type MockCommands = {
  [N in CommandName]?: (args: CommandArgs<N>) => unknown;
};

/** The shell requests the page makes. */
export type ShellRequest =
  | "event.listen"
  | "event.unlisten"
  | "app.version"
  | "app.name"
  | "app.identifier"
  | "opener.open_url";

export interface MockBridgeOptions {
  /** Answers for the program's commands by name; a throw or a rejection becomes the error. */
  invoke?: MockCommands;
  /** The application version answered to app.version; the build's own unless given. */
  version?: string;
  /** Shell requests that are refused (as outside the permission set), e.g. "event.listen". */
  refuse?: string[];
  /** Replaces the answer of a shell request, e.g. to hold an event.listen back. */
  shell?: Partial<Record<ShellRequest, MockAnswer>>;
}

export interface MockBridge {
  readonly calls: BridgeMessage[];
  /** Calls of one kind and name, in order. */
  callsOf(name: CommandName | ShellRequest): BridgeMessage[];
  /** The native side sending an event: delivered when at least one subscription is open. */
  emit(event: string, payload?: unknown): boolean;
  /** Open subscriptions, by id. */
  readonly subscriptions: Map<number, string>;
  uninstall(): void;
}

export function installMockBridge(options: MockBridgeOptions = {}): MockBridge {
  const calls: BridgeMessage[] = [];
  const subscriptions = new Map<number, string>();
  let nextId = 1;

  const shell: Record<ShellRequest, MockAnswer> = {
    "event.listen": (args) => {
      const id = nextId++;
      subscriptions.set(id, String(args.event));
      return id;
    },
    "event.unlisten": (args) => {
      subscriptions.delete(Number(args.id));
      return null;
    },
    "app.version": () => options.version ?? __PELUNE_VERSION__,
    "app.name": () => "Pelune",
    "app.identifier": () => "com.pelune.breathing",
    "opener.open_url": () => null,
  };
  for (const [name, body] of Object.entries(options.shell ?? {}) as [ShellRequest, MockAnswer][]) {
    const standard = shell[name];
    // The replacement decides when and what to answer; the standard body still keeps the books.
    shell[name] = async (args) => {
      const answer = await body(args);
      return standard ? (standard(args), answer) : answer;
    };
  }

  const answer = async (message: BridgeMessage): Promise<unknown> => {
    const table = (message.kind === "invoke" ? (options.invoke ?? {}) : shell) as Record<
      string,
      MockAnswer | undefined
    >;
    const body = Object.hasOwn(table, message.name) ? table[message.name] : undefined;
    if (!body || (message.kind === "shell" && options.refuse?.includes(message.name)))
      throw `${message.kind} ${message.name} not allowed`;
    try {
      return await body(message.args);
    } catch (e) {
      throw e instanceof Error ? e.message : e;
    }
  };

  // Reads through the page's scheme answer from the same table, as the native side does.
  const realFetch = window.fetch;
  window.fetch = async (input, init) => {
    const path = typeof input === "string" ? input : input instanceof URL ? input.pathname : "";
    if (!path.startsWith(READ_PATH)) return realFetch(input, init);
    const sent: BridgeMessage = { kind: "invoke", name: path.slice(READ_PATH.length), args: {} };
    calls.push(sent);
    try {
      return Response.json(await answer(sent));
    } catch (e) {
      return new Response(String(e), { status: 500 });
    }
  };

  window.webkit = {
    messageHandlers: {
      pelune: {
        postMessage(message: BridgeMessage) {
          // Copied the way the engine serialises it: later changes by the caller are not seen.
          const sent = structuredClone(message);
          calls.push(sent);
          return answer(sent);
        },
      },
    },
  };

  return {
    calls,
    callsOf: (name) => calls.filter((c) => c.name === name),
    emit(event, payload = null) {
      if (![...subscriptions.values()].includes(event)) return false;
      window.__PELUNE_DISPATCH__?.(event, payload);
      return true;
    },
    subscriptions,
    uninstall() {
      delete window.webkit;
      window.fetch = realFetch;
    },
  };
}
