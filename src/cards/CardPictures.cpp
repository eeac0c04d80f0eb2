/*
 * Keeps the pictures a card can show: local artwork read from a file, a decoded bitmap of its
 * data, and an icon for its type. CardPictures::update compares new inputs with the last ones and
 * restarts only the work they affect. The reader does file reads and decoding on a worker and
 * posts the answers to the main thread. An answer can arrive after the inputs have moved on, so
 * each is checked against the current path or data before it is kept.
 */
#include "CardPictures.h"

#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

namespace tavrin::cards {

namespace {

// A new flag for a request, the one it replaces dropped.
std::shared_ptr<std::atomic<bool>> renew(std::shared_ptr<std::atomic<bool>>& flag) {
    // Clearing the old flag stops a request still waiting on the worker. One already past its
    // check runs on and answers, which is why the callbacks compare path or data again.
    if (flag) {
        flag->store(false);
    }
    flag = std::make_shared<std::atomic<bool>>(true);
    return flag;
}

} // namespace

void WorkerCardPictureReader::decode(QByteArray data, Wanted wanted, std::function<void(std::optional<QImage>)> done) {
    worker_.post([data = std::move(data), wanted = std::move(wanted), done = lifetime_.guard(std::move(done))]() mutable {
        // A request dropped before its turn returns without calling `done`, so a caller must not
        // wait for an answer to each request.
        if (!wanted->load()) {
            return;
        }
        std::optional<QImage> image = link::TavrinFilePreview::decode(data, kPixelLimit, kByteLimit);
        postToMain([done = std::move(done), image = std::move(image)]() mutable { done(std::move(image)); });
    });
}

void WorkerCardPictureReader::readFile(QString path, Wanted wanted, std::function<void(std::optional<QImage>)> done) {
    worker_.post([path = std::move(path), wanted = std::move(wanted), done = lifetime_.guard(std::move(done))]() mutable {
        if (!wanted->load()) {
            return;
        }
        QImageReader reader(path);
        QImage image = reader.read();
        std::optional<QImage> result;
        if (!image.isNull()) {
            result = std::move(image);
        }
        postToMain([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

CardPictures::CardPictures(CardPictureReader& reader, std::function<double()> now,
                           std::function<void(const QImage&)> decoded, std::function<void(const QImage&)> artworkRead,
                           std::function<void()> changed)
    : reader_(reader), now_(std::move(now)), decoded_(std::move(decoded)), artworkRead_(std::move(artworkRead)),
      changed_(std::move(changed)) {}

CardPictures::~CardPictures() {
    for (const auto& flag : {decodeWanted_, artworkWanted_}) {
        if (flag) {
            flag->store(false);
        }
    }
}

void CardPictures::update(const Inputs& inputs) {
    const std::optional<Inputs> before = inputs_;
    // Stored before the steps below, which read inputs_ and not the argument.
    inputs_ = inputs;
    if (!before || before->localArtworkPath != inputs.localArtworkPath) {
        loadArtwork();
    }
    // Only whether data is present counts for the icon; a change of its bytes matters to decode
    // alone.
    if (!before || before->filename != inputs.filename || before->localArtworkPath != inputs.localArtworkPath ||
        before->data.has_value() != inputs.data.has_value()) {
        chooseIcon();
    }
    if (!before || before->data != inputs.data) {
        decode();
    }
}

void CardPictures::loadArtwork() {
    if (!inputs_->localArtworkPath) {
        if (artworkWanted_) {
            artworkWanted_->store(false);
        }
        return;
    }
    const QString path = *inputs_->localArtworkPath;
    reader_.readFile(path, renew(artworkWanted_), lifetime_.guard([this, path](std::optional<QImage> image) {
        if (!image || inputs_->localArtworkPath != path) {
            return;
        }
        localArtwork_ = std::move(*image);
        if (artworkRead_) {
            artworkRead_(localArtwork_);
        }
        changed_();
    }));
}

void CardPictures::chooseIcon() {
    if (inputs_->localArtworkPath) {
        return;
    }
    std::optional<UTType> type;
    if (inputs_->filename) {
        type = UTType::fromFilenameExtension(QFileInfo(*inputs_->filename).suffix());
    }
    // A received archive in Files shows its type's icon even when data is there, and ownPicture
    // then prefers that icon to a decoded bitmap.
    usesArchiveIcon_ = inputs_->receiving && inputs_->section == link::Destination::Files && type &&
                       type->conforms(UTType::archive());
    // With data at hand no document icon is made yet; decode supplies one if the data turns out
    // not to be a picture.
    if (!inputs_->data || usesArchiveIcon_) {
        typeIcon_ = documentIcon(inputs_->filename);
    }
    if (usesArchiveIcon_) {
        const QString location = QDir::temp().filePath(QStringLiteral("File.") + type->preferredFilenameExtension().value_or(QString()));
        const QImage icon = link::TavrinFilePreview::systemDocumentIcon(location, *type, 3);
        // When the system has no icon for the archive, the document icon set above stays.
        if (!icon.isNull()) {
            typeIcon_ = icon;
        }
    }
    changed_();
}

void CardPictures::decode() {
    if (!inputs_->data) {
        // The request may now be skipped unanswered: data that comes back asks again.
        if (decodeWanted_) {
            decodeWanted_->store(false);
        }
        decoding_.reset();
    }
    // Nothing to do without data, when the kept bitmap came from these same bytes, or while they
    // are already being decoded. Going from A to B and back to A before B is decoded therefore
    // needs no second decode of A.
    if (!inputs_->data || (bitmap_ && bitmap_->data == *inputs_->data) || decoding_ == inputs_->data) {
        return;
    }
    const QByteArray data = *inputs_->data;
    decoding_ = data;
    reader_.decode(data, renew(decodeWanted_), lifetime_.guard([this, data](std::optional<QImage> image) {
        // Only the request that is still current clears the marker; a late answer leaves that of a
        // newer request alone.
        if (decoding_ == data) {
            decoding_.reset();
        }
        if (inputs_->data != data) {
            return; // the card holds other data now
        }
        if (!image) {
            typeIcon_ = documentIcon(inputs_->filename);
            changed_();
            return;
        }
        // The bytes are kept beside the image so that matchingBitmap can tell whether it still
        // belongs to the card.
        bitmap_ = Bitmap{data, std::move(*image), now_()};
        // A received movie whose picture has transparency is not passed to decoded_, but it is
        // kept and changed_ still runs.
        if (inputs_->receiving && !(isMovie(inputs_->filename) && link::TavrinFilePreview::hasAlpha(bitmap_->image))) {
            decoded_(bitmap_->image);
        }
        changed_();
    }));
}

// The last bitmap outlives a change of data, so it is handed out only while its bytes equal the
// current ones; null otherwise.
const CardPictures::Bitmap* CardPictures::matchingBitmap() const {
    return bitmap_ && inputs_ && inputs_->data == bitmap_->data ? &*bitmap_ : nullptr;
}

// Local artwork comes first, then the archive icon, then the matching bitmap. A null image means
// the card has none of these.
QImage CardPictures::ownPicture() const {
    if (!localArtwork_.isNull()) {
        return localArtwork_;
    }
    if (usesArchiveIcon_ && !typeIcon_.isNull()) {
        return typeIcon_;
    }
    if (const Bitmap* bitmap = matchingBitmap()) {
        return bitmap->image;
    }
    return {};
}

bool CardPictures::isMovie(const std::optional<QString>& filename) {
    if (!filename) {
        return false;
    }
    const std::optional<UTType> type = link::TavrinFilePreview::photosMediaType(*filename);
    return type && type->conforms(UTType::movie());
}

QImage CardPictures::documentIcon(const std::optional<QString>& filename) {
    return link::TavrinFilePreview::documentIcon(filename.value_or(QStringLiteral("File")), std::nullopt);
}

} // namespace tavrin::cards
