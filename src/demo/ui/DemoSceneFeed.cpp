/*
 * Stores the newest scene before it emits changed(), so listeners read the new one.
 */
#include "demo/ui/DemoSceneFeed.h"

namespace tavrin::demo {

void DemoSceneFeed::show(DemoScene scene) {
    scene_ = std::move(scene);
    Q_EMIT changed();
}

} // namespace tavrin::demo
