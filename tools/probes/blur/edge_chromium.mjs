// Screenshots the edge probe (edge.ts on index.html) in headless Chromium, once per mode (run from ui/, for playwright-core).
import { join } from "node:path";
import { launchChromium, panelPage } from "../../../ui/tests/browser/harness.mjs";

const [out, edge = "230"] = process.argv.slice(2);
const browser = await launchChromium();
for (const mode of ["css", "chain"]) {
  const page = await panelPage(browser);
  await page.goto(`file://${join(out, "index.html")}?mode=${mode}&edge=${edge}`);
  await page.waitForFunction(() => window.__drawn);
  await page.screenshot({ path: join(out, `chromium-${mode}.png`) });
  await page.context().close();
}
await browser.close();
