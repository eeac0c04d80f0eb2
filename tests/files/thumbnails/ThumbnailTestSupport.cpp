/*
 * Supplies the thumbnail tests with entries, small media files and a renderer that ends its work
 * on command. A render notes its name, parks its coroutine under that name and makes its picture
 * once the test calls finish. The writers report trouble through fatal assertions, which end the
 * helper but not the test that called it.
 */
#include "ThumbnailTestSupport.h"

#include "SampleFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace tavrin::files::test {

void wait(Task<> task) {
    bool done = false;
    std::exception_ptr error;
    auto body = [&]() -> Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            // Kept until the event loop has stopped and rethrown from there, so the failure
            // reaches the calling test.
            error = std::current_exception();
        }
        done = true;
    };
    auto running = body();
    EXPECT_TRUE(tavrin::test::runEventLoopUntil([&] { return done; })) << "the task did not end";
    if (error) {
        std::rethrow_exception(error);
    }
}

// Apart from identity, name and type the values are fixed, so two calls with one name give equal
// entries.
TavrinFileEntry entryNamed(const QString& name) {
    return TavrinFileEntry{TavrinFileEntry::ID::document(QStringLiteral("/nowhere/") + name),
                           name,
                           1234,
                           typeForFileName(name),
                           FileDate{1000.5},
                           FileDate{2000.25},
                           true};
}

Task<ThumbnailPtr> GatedRenderer::render(ThumbnailKey key) {
    const QString name = key.file.name;
    started.push_back(name);
    // The gate suspends every time and files the coroutine by name. There is one place per name,
    // so two renders of the same name must not wait together.
    Gate gate{*this, name};
    co_await gate;
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    // Looked up after the gate opens, so a name may be added up to the call of finish.
    if (iconNames.contains(name)) {
        co_return TavrinFileThumbnail::typeIcon(std::move(key), image);
    }
    co_return std::make_shared<const TavrinFileThumbnail>(std::move(key), image, false);
}

void GatedRenderer::finish(const QString& name) {
    ASSERT_TRUE(waiting_.contains(name)) << name.toStdString();
    // The handle is taken out before it is resumed, so it cannot be resumed twice. The render runs
    // on inside this call.
    waiting_.take(name).resume();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void writeTurnedJpeg(const QString& path) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 100, 100, Qt::red);
    QImageWriter writer(path, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
}

void writeAlphaPng(const QString& path) {
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(150, 0, 150, 200, Qt::green);
    ASSERT_TRUE(image.save(path, "PNG"));
}

void writePdf(const QString& path) {
    ASSERT_TRUE(samples::writePdf(path, 1));
}

void writeMp4(const QString& path, QColor colour) {
    ASSERT_TRUE(samples::writeMp4(path, {160, 120}, colour, 5));
}

double shareOf(const QImage& image, bool (*test)(QColor)) {
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    // A null image gives 0 instead of dividing by zero. For the half-green PNG above, a test for
    // opaque green gives 30000 / 60000 = 0.5.
    return image.isNull() ? 0.0 : double(count) / (qint64(image.width()) * image.height());
}

} // namespace tavrin::files::test
