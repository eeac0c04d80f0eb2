// Opens the library in the folder given, makes a change and stops inside it, just before the commit:
// prints the placeholder identifier and waits to be killed.

#include "platform/photostore/PhotoStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <mutex>
#include <unistd.h>

using namespace tavrin::photostore;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: photostore_crash_helper FOLDER\n");
        return 2;
    }
    // Guards `placeholder`, which the change block writes and the commit hook reads.
    std::mutex mutex;
    QString placeholder;
    auto store = PhotoStore::openNow(QString::fromLocal8Bit(argv[1]),
                                  {.client = Client::Owner, .beforeCommit = [&] {
                                       {
                                           // The inner scope gives the lock back before the
                                           // endless wait below.
                                           std::lock_guard lock(mutex);
                                           std::printf("%s\n", placeholder.toUtf8().constData());
                                       }
                                       // Standard output into a pipe is buffered in full, and a
                                       // killed process does not flush it: without this the reader
                                       // would wait for an identifier that stays in memory.
                                       std::fflush(stdout);
                                       // `pause` returns after a handled signal, so one call would
                                       // not hold the commit back for good.
                                       for (;;) {
                                           ::pause();
                                       }
                                   }});
    if (!store) {
        return 1;
    }
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "png");
    // The hook does not return, so the completion is not expected to run; exit code 3 tells that
    // the change ended after all.
    store->performChanges(
        [&, data = png.data()](ChangeRequest& request) {
            std::lock_guard lock(mutex);
            placeholder =
                request.createAssetFromData(ResourceType::Photo, data).placeholder().localIdentifier;
        },
        [](std::optional<PhotoError>) { QCoreApplication::exit(3); });
    return app.exec();
}
