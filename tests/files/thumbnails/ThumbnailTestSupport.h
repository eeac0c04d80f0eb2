#pragma once

#include "SampleFiles.h"
#include "files/FilesTestSupport.h"
#include "files/TavrinFileEntry.h"
#include "files/thumbnails/ThumbnailRenderer.h"
#include "platform/runtime/Async.h"
#include "support/TestFolder.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <coroutine>
#include <exception>
#include <gtest/gtest.h>
#include <optional>

namespace tavrin::files::test {

using samples::jpegClaiming;
using samples::pngHeaderClaiming;

// Runs the event loop until the task is done; rethrows its failure. (wait() for tasks with a value is
// the file library tests' own.)
void wait(Task<> task);

// A document entry of that name (its type from the name) that lies nowhere on disk.
TavrinFileEntry entryNamed(const QString& name);

// A renderer whose renders wait until the test finishes them, one by one, by file name. It makes a
// small content picture, or a type icon for the names in `iconNames`.
class GatedRenderer final : public ThumbnailRenderer {
public:
    Task<ThumbnailPtr> render(ThumbnailKey key) override;
    // Lets the waiting render of that name end. The name must be waiting.
    void finish(const QString& name);
    bool isWaiting(const QString& name) const { return waiting_.contains(name); }

    QStringList started;
    QSet<QString> iconNames;

private:
    struct Gate {
        GatedRenderer& renderer;
        QString name;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { renderer.waiting_.insert(name, waiter); }
        void await_resume() const {}
    };

    QHash<QString, std::coroutine_handle<>> waiting_;
};

// Fixtures, made at test time.
void writeBytes(const QString& path, const QByteArray& bytes);
// A 200×100 red-and-blue JPEG stored with a quarter turn, so that it shows 100×200.
void writeTurnedJpeg(const QString& path);
// A 300×200 PNG whose left half is transparent and right half opaque green.
void writeAlphaPng(const QString& path);
// A one-page A4 PDF whose top-left quarter is black.
void writePdf(const QString& path);
// A short 160×120 MPEG-4 video, every frame of `colour`.
void writeMp4(const QString& path, QColor colour);
// The share of an image's pixels for which `test` holds.
double shareOf(const QImage& image, bool (*test)(QColor));

} // namespace tavrin::files::test
