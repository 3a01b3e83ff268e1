// Edge probe: a sharp vertical edge (black left of x = 230, or of ?edge=, white right of it), blurred by a CSS
// filter of 20 px (mode=css) or by the overlay's page-drawn blur (mode=chain), for edge.sh to
// measure the 10–90 % rise on a screenshot. window.__drawn is set once it is on screen; the title
// turns "done:" after 6 s, when window.py has taken its screenshot.
import { drawBlur, makeBlurChain } from "../../../ui/src/scene/blur";

const W = 460;
const H = 640;
const params = new URLSearchParams(location.search);
const mode = params.get("mode") ?? "chain";
const edge = Number(params.get("edge") ?? W / 2);
// The blur probe's page (index.html), without its overlay.
document.querySelector(".overlay")!.remove();
const canvas = document.querySelector("canvas")!;
const r = window.devicePixelRatio || 1;
canvas.width = W * r;
canvas.height = H * r;
const ctx = canvas.getContext("2d")!;
ctx.scale(r, r);
ctx.fillStyle = "#000";
ctx.fillRect(0, 0, W, H);
ctx.fillStyle = "#fff";
ctx.fillRect(edge, 0, W - edge, H);
if (mode === "css") canvas.classList.add("blurred");
if (mode === "chain") {
  const chain = makeBlurChain(W, H);
  chain.shown.className = "blur-layer";
  canvas.after(chain.shown);
  drawBlur(canvas, chain);
}
requestAnimationFrame(() => requestAnimationFrame(() => ((window as { __drawn?: boolean }).__drawn = true)));
setTimeout(() => (document.title = `done:${JSON.stringify({ mode })}`), 6000);
