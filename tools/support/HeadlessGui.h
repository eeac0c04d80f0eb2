#pragma once

namespace tavrin::tools {

// Prepares a tool that draws but shows no window, before its QGuiApplication exists: the offscreen
// platform unless one is named, and, when the session gives no XDG_RUNTIME_DIR (as under sudo or ssh),
// the per-user runtime folder Qt would fall back to, made private if missing. Qt's platform start looks
// there for a display server's socket and would otherwise warn about a folder the tool never uses.
void prepareHeadlessGui();

} // namespace tavrin::tools
