// Test helpers for the screens: mount into a detached element under act, find by text.
import { act, type ReactElement } from "react";
import { createRoot } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Rendered {
  container: HTMLElement;
  /** The one element matching the selector; throws when there is none. */
  get(selector: string): HTMLElement;
  all(selector: string): HTMLElement[];
  /** The button whose text (trimmed) is exactly `text`. */
  button(text: string): HTMLButtonElement;
  click(target: string | HTMLElement): Promise<void>;
  /** Renders the root again with a new element (new props), as a parent would. */
  rerender(element: ReactElement): Promise<void>;
  unmount(): Promise<void>;
}

/** Lets every settled promise's callbacks run, inside act. */
export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

const live = new Set<Rendered>();

/** Unmounts every screen a test left mounted (for afterEach). */
export async function cleanupScreens(): Promise<void> {
  for (const screen of [...live]) await screen.unmount();
}

export async function renderScreen(element: ReactElement): Promise<Rendered> {
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  await act(async () => root.render(element));
  const get = (selector: string) => {
    const found = container.querySelector<HTMLElement>(selector);
    if (!found) throw new Error(`nothing matches ${selector}`);
    return found;
  };
  const button = (text: string) => {
    const found = [...container.querySelectorAll("button")].find(
      (b) => b.textContent?.trim() === text,
    );
    if (!found) throw new Error(`no button "${text}"`);
    return found;
  };
  const rendered: Rendered = {
    container,
    get,
    all: (selector) => [...container.querySelectorAll<HTMLElement>(selector)],
    button,
    async click(target) {
      const el = typeof target === "string" ? button(target) : target;
      await act(async () => el.click());
      await flush();
    },
    async rerender(next) {
      await act(async () => root.render(next));
    },
    async unmount() {
      if (!live.delete(rendered)) return;
      await act(async () => root.unmount());
      container.remove();
    },
  };
  live.add(rendered);
  return rendered;
}
