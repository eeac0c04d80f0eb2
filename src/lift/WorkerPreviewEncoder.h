#pragma once

#include "LiftServices.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

namespace tavrin::lift {

// Encodes preview pictures on a worker of its own, one at a time, and answers on the main thread; an
// answer due after the encoder went is dropped.
class WorkerPreviewEncoder final : public PreviewEncoder {
public:
    void encode(QImage image, int pixelLimit, bool preserveAlpha,
                std::function<void(std::optional<QByteArray>)> done) override;

private:
    Lifetime lifetime_;
    // Last: the encodes posted to it finish before the rest goes.
    SerialExecutor worker_{"lift-previews"};
};

} // namespace tavrin::lift
