/*
 * Writes one library entry's thumbnail to a PNG: the arguments are checked first, the ID is looked
 * up in the library's listing, a provider made for this one call loads the picture, and an image
 * writer saves it. Every message goes to the context's output, and the exit code tells the cases
 * apart: 2 for wrong use, 1 when the entry or its picture is missing or the file cannot be
 * written, 0 on success. A FileFailure is not caught here and ends up in main.
 */
#include "ThumbCommand.h"

#include "files/thumbnails/ThumbnailDiskStore.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/ThumbnailRenderer.h"

#include <QImageWriter>
#include <algorithm>

namespace tavrin::filestool {
namespace {

constexpr double kMinimumScale = 1.0;
constexpr double kMaximumScale = 4.0;

} // namespace

Task<int> thumb(CommandContext& context, QStringList arguments) {
    bool isNumber = false;
    const double scale = arguments[1].toDouble(&isNumber);
    if (arguments[0] != QLatin1String("--scale") || !isNumber ||
        !(scale >= kMinimumScale && scale <= kMaximumScale)) {
        context.out << "usage: thumb --scale S ID OUT.png, with S from 1 to 4\n";
        co_return 2;
    }
    const auto id = parseId(arguments[2], context.documents);
    if (!id) {
        context.out << "not an entry id: " << arguments[2] << '\n';
        co_return 2;
    }
    const auto entries = co_await context.library.files();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const files::TavrinFileEntry& listed) { return listed.id == *id; });
    if (entry == entries.end()) {
        context.out << "no such entry: " << arguments[2] << '\n';
        co_return 1;
    }

    // The provider is built on the renderer, so the renderer is declared first and destroyed last.
    files::FileThumbnailRenderer renderer(context.library);
    files::ThumbnailProvider thumbnails(renderer, files::ThumbnailDiskStore::directoryIn(context.caches));
    // Named, not a temporary of the co_await expression: g++ 12 destroys such temporaries twice.
    auto loading = thumbnails.load({*entry, scale});
    const files::ThumbnailPtr thumbnail = co_await loading;
    // Let the disk cache finish writing before the provider goes.
    auto writing = thumbnails.diskCache().idle();
    co_await writing;
    if (thumbnail->image().isNull()) {
        context.out << "no picture for " << entry->name << '\n';
        co_return 1;
    }
    QImageWriter writer(arguments[3], "png");
    if (!writer.write(thumbnail->image())) {
        context.out << "cannot write " << arguments[3] << ": " << writer.errorString() << '\n';
        co_return 1;
    }
    context.out << "thumbnail\t" << thumbnail->image().width() << 'x' << thumbnail->image().height() << '\t'
                << (thumbnail->usesSystemIcon() ? "type icon" : "content") << '\t' << arguments[3] << '\n';
    co_return 0;
}

} // namespace tavrin::filestool
