/*
 * Runs the thumbnail decoders on one executor and hands their results back to the awaiting
 * coroutine. The jobs capture their arguments by value, so they do not depend on the caller's
 * strings. Nothing here cancels a job: a caller that has lost interest must drop the result
 * itself, as FilePreview does with its watch.
 */
#include "FilePreviewReader.h"

#include "files/thumbnails/ImageDecoding.h"
#include "files/thumbnails/PdfPicture.h"
#include "files/thumbnails/TextPage.h"
#include "files/thumbnails/VideoFrame.h"

namespace tavrin::filestab {

Task<QImage> WorkerFilePreviewReader::picture(QString path, int pixelLimit) {
    auto decoding = runOn(executor_, [path, pixelLimit] { return files::decodeImage(path, pixelLimit).image; });
    co_return co_await std::move(decoding);
}

Task<FilePreviewReader::Pages> WorkerFilePreviewReader::pages(QString path, int pixelLimit) {
    auto reading = runOn(executor_, [path, pixelLimit] {
        Pages pages{files::pdfPageCount(path), files::pdfPage(path, 0, pixelLimit)};
        // A document can report pages and still fail to draw the first. Its count then becomes 0,
        // so callers see one form of failure.
        if (pages.first.isNull()) {
            pages.count = 0;
        }
        return pages;
    });
    co_return co_await std::move(reading);
}

Task<QImage> WorkerFilePreviewReader::page(QString path, int index, int pixelLimit) {
    auto drawing = runOn(executor_, [path, index, pixelLimit] { return files::pdfPage(path, index, pixelLimit); });
    co_return co_await std::move(drawing);
}

Task<std::optional<QString>> WorkerFilePreviewReader::text(QString path) {
    auto reading = runOn(executor_, [path] { return files::readText(path, kTextLimit); });
    co_return co_await std::move(reading);
}

Task<QImage> WorkerFilePreviewReader::videoFrame(QString path, int pixelLimit) {
    auto decoding = runOn(executor_, [path, pixelLimit] { return files::videoFirstFrame(path, pixelLimit); });
    co_return co_await std::move(decoding);
}

} // namespace tavrin::filestab
