#pragma once

#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <QString>
#include <optional>

namespace tavrin::filestab {

// Reads what the in-app preview shows of an opened file, away from the main thread. Files are outside
// input: every answer is bounded (pixels, bytes) and a file that does not decode answers null or none.
class FilePreviewReader {
public:
    struct Pages {
        int count = 0;
        QImage first;
    };

    virtual ~FilePreviewReader() = default;
    // The image at `path`, at most `pixelLimit` pixels on its longest side.
    virtual Task<QImage> picture(QString path, int pixelLimit) = 0;
    // The PDF's page count with its first page drawn; a count of 0 when it has no drawable page.
    virtual Task<Pages> pages(QString path, int pixelLimit) = 0;
    virtual Task<QImage> page(QString path, int index, int pixelLimit) = 0;
    // The text's first bytes; none when it is not text.
    virtual Task<std::optional<QString>> text(QString path) = 0;
    // The video's first frame, at most `pixelLimit` pixels on its longest side; null when it has no
    // decodable video.
    virtual Task<QImage> videoFrame(QString path, int pixelLimit) = 0;
};

// Reads on a worker thread of its own, with the thumbnails' decoders.
class WorkerFilePreviewReader final : public FilePreviewReader {
public:
    static constexpr qint64 kTextLimit = 512 * 1024;

    Task<QImage> picture(QString path, int pixelLimit) override;
    Task<Pages> pages(QString path, int pixelLimit) override;
    Task<QImage> page(QString path, int index, int pixelLimit) override;
    Task<std::optional<QString>> text(QString path) override;
    Task<QImage> videoFrame(QString path, int pixelLimit) override;

private:
    SerialExecutor executor_{"file-preview"};
};

} // namespace tavrin::filestab
