#pragma once

class QQuickWindow;

namespace tavrin::ui {

// Asks for a window whose content is drawn flat, item after item in the order they stack, into a
// framebuffer without a depth or a stencil buffer. Call it before the window is first shown.
//
// With them, the software rasterizer clears two more window-sized buffers every frame and tests each
// pixel it draws: without them a layer covering the window costs about a third of what it did, and that
// layer is what the window's animations draw over.
//
// Without a stencil buffer a clip can only be a rectangle on screen: an item that clips must not be
// turned, or what it holds would be drawn unclipped.
void drawFlat(QQuickWindow& window);

} // namespace tavrin::ui
