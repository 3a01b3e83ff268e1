#pragma once

// What the web view and its extension in the web process agree on.
namespace pelune {

// The extension's folder beside the web view module; WebKit loads every module in it.
inline constexpr char WEB_PROCESS_FOLDER[] = "web-process";
// Sent when the panel hides: the page's garbage is collected then, not hours later.
inline constexpr char COLLECT_MESSAGE[] = "pelune.collect";
// Sent when the panel has stayed hidden a while: the engine's memory check is made at once.
inline constexpr char RELEASE_MESSAGE[] = "pelune.release";

}  // namespace pelune
