/*
 * Runs each encode on the worker and carries the result back to the main thread, as a size-limited
 * JPEG or, where alpha matters, as artwork.
 */
#include "WorkerPreviewEncoder.h"

#include "PreviewImages.h"
#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/MainThread.h"

namespace tavrin::lift {

void WorkerPreviewEncoder::encode(QImage image, int pixelLimit, bool preserveAlpha,
                                  std::function<void(std::optional<QByteArray>)> done) {
    // `done` is wrapped before the job is posted but called only on the main thread, so an encoder
    // destroyed in between is noticed there.
    worker_.post([image = std::move(image), pixelLimit, preserveAlpha, done = lifetime_.guard(std::move(done))]() mutable {
        auto data = preserveAlpha ? link::TavrinFilePreview::artwork(image, pixelLimit, PreviewImages::kByteLimit)
                                  : link::TavrinFilePreview::jpeg(image, pixelLimit, PreviewImages::kByteLimit);
        postToMain([done = std::move(done), data = std::move(data)]() mutable { done(std::move(data)); });
    });
}

} // namespace tavrin::lift
