#pragma once

#include <QQuickWindow>

#include <string>

namespace tavrin::test {

// The names of what assistive technologies reach in the window, joined by commas: the accessible
// elements on screen, from the window down through those on screen. Along the way it expects every
// element to give the one it was reached from as its parent.
std::string reachableNames(QQuickWindow& window);

} // namespace tavrin::test
