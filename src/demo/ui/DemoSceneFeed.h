#pragma once

#include "demo/PixelTransferArtwork.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin::demo {

// The latest scene of the demo's stage, handed from the screen's model to its view. Main thread only.
class DemoSceneFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the demo screen")

public:
    using QObject::QObject;

    const DemoScene& scene() const { return scene_; }
    void show(DemoScene scene);

Q_SIGNALS:
    void changed();

private:
    DemoScene scene_;
};

} // namespace tavrin::demo
