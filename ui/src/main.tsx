import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import App from "./app/App";
import { browserCollectPage, collectWhenHidden } from "./player/hiddenCollect";
import { browserWarmupPage, warmUpMedia } from "./player/mediaWarmup";
import "./styles/base.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

// Shown only once React has painted, so the panel never flashes an unstyled page.
requestAnimationFrame(() => {
  document.documentElement.style.visibility = "visible";
});

warmUpMedia(browserWarmupPage);
collectWhenHidden(browserCollectPage);
