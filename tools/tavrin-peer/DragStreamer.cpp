/*
 * Plays a made-up drag to the peer and, in the other direction, prints the drags the peer makes.
 * stream() runs all its checks and the decoding before it sends anything, then sends the first
 * pose, the picture and the item under one fresh id and starts a timer; step() moves the pose on
 * each tick and releases the drag at the last sample. The printer keeps the last preview it saw
 * and prints only what differs from it.
 */
#include "DragStreamer.h"

#include "FileSender.h"

#include "platform/photostore/ImageDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>
#include <numbers>

namespace tavrin::peer {
namespace {

constexpr int kSamples = 100;
constexpr double kSampleInterval = 0.01;
constexpr double kFinishAfterRelease = 0.6;
constexpr int kPreviewPixels = 320;
constexpr int kHighResolutionPreviewPixels = 640;

} // namespace

DragStreamer::DragStreamer(link::TavrinLink& link, Scheduler& scheduler, Say say)
    : link_(link), scheduler_(scheduler), say_(std::move(say)) {}

// Progress outside 0...1 is clamped. The first value runs from 0.3 to 0.7 and the last swings
// through one full sine: at a quarter of the way they are 0.4 and 8, at half 0.5 and 0, at three
// quarters 0.6 and -8. The aspect is held between 0.25 and 8, so a picture of 4000 x 200, aspect
// 20, is shown as 8.
link::TavrinFilePreview::Pose DragStreamer::poseAt(double progress, double aspect) {
    const double t = std::clamp(progress, 0.0, 1.0);
    return {0.3 + 0.4 * t, t, 160, std::clamp(aspect, 0.25, 8.0), 8 * std::sin(2 * std::numbers::pi * t)};
}

void DragStreamer::stream(const QString& imagePath) {
    // The running timer is the mark of a drag under way; step() cancels it at the last sample.
    if (timer_.isScheduled()) {
        say_(QStringLiteral("drag refused: a drag is under way"));
        return;
    }
    if (!link_.canPreviewFiles()) {
        say_(QStringLiteral("drag refused: the peer takes no previews now"));
        return;
    }
    if (const auto reason = unreadableReason(imagePath)) {
        say_(QStringLiteral("drag refused: %1: %2").arg(imagePath, *reason));
        return;
    }
    // Decoded straight to the preview's size, with its orientation, within the library's limits.
    QFile file(imagePath);
    const auto header = file.open(QIODevice::ReadOnly) ? photostore::ImageDecoder::readHeader(file) : std::nullopt;
    if (!header) {
        // A missing header does not say why. This second reader only words the refusal: if it can
        // still tell a size, the file is a picture and must be over the limits, otherwise its
        // error text is given.
        const QImageReader reader(imagePath);
        if (reader.size().isValid()) {
            say_(QStringLiteral("drag refused: %1: larger than %2 megapixels or %3 pixels a side")
                     .arg(imagePath)
                     .arg(photostore::ImageDecoder::maxPixels / 1000000)
                     .arg(photostore::ImageDecoder::maxSide));
        } else {
            say_(QStringLiteral("drag refused: %1: not a picture (%2)").arg(imagePath, reader.errorString()));
        }
        return;
    }
    const int pixels = link_.supportsHighResolutionPreview() ? kHighResolutionPreviewPixels : kPreviewPixels;
    // Reading the header has moved the file position, and decoding has to begin at the first byte.
    file.seek(0);
    const auto image = photostore::ImageDecoder::decode(file, QSize(pixels, pixels), photostore::ContentMode::AspectFit);
    if (!image) {
        say_(QStringLiteral("drag refused: %1: the picture cannot be decoded").arg(imagePath));
        return;
    }
    // Fitting the pixel box is not enough, as the encoded picture also has a limit in bytes;
    // nothing has been sent yet, so giving up here leaves no half-begun drag at the peer.
    const auto artwork = link::TavrinFilePreview::artwork(*image, pixels, link::kMaxPreviewPictureBytes);
    if (!artwork) {
        say_(QStringLiteral("drag refused: %1 cannot be made small enough").arg(imagePath));
        return;
    }
    drag_ = QUuid::createUuid();
    // Taken from the header's size rather than the scaled image, whose whole-pixel sides would
    // round the ratio.
    aspect_ = static_cast<double>(header->pixelSize.width()) / header->pixelSize.height();
    sample_ = 0;
    // The id is new for each drag and ties the pose, the picture and the item together; the single
    // item reuses it as its own id.
    link_.trackFilePreview(drag_, poseAt(0, aspect_));
    link_.setFilePreviewImage(*artwork, drag_);
    // A desktop's drag names what it carries: from that a phone learns where it would land, and only
    // then shows it coming in. A picture goes to Photos, as one this peer sends does.
    const QString name = QFileInfo(imagePath).fileName();
    const bool photo = link::TavrinFilePreview::photosMediaType(name).has_value();
    link_.setFilePreviewItems({{drag_, name, photo, std::nullopt}}, drag_, std::nullopt);
    say_(QStringLiteral("drag started: %1 (picture of %2 bytes)")
             .arg(drag_.toString(QUuid::WithoutBraces))
             .arg(artwork->size()));
    timer_ = scheduler_.every(kSampleInterval, [this] { step(); });
}

// stream() has sent progress 0, so the first tick sends 0.01 and the hundredth sends exactly 1.
// That last pose goes out before the release, so the drag is let go at its end position.
void DragStreamer::step() {
    ++sample_;
    link_.trackFilePreview(drag_, poseAt(static_cast<double>(sample_) / kSamples, aspect_));
    if (sample_ < kSamples) {
        return;
    }
    timer_.cancel();
    const double now = scheduler_.clock().mediaTime();
    link_.releaseFilePreview(now);
    // The end is given to the link as a time 0.6 s ahead in the same call, so no timer of this
    // class has to run on after the release.
    link_.finishFilePreview(now + kFinishAfterRelease);
    say_(QStringLiteral("drag released"));
}

PreviewPrinter::PreviewPrinter(link::TavrinLink& link, DragStreamer::Say say)
    : link_(link), say_(std::move(say)) {
    // The printer is no QObject, so the link itself is the context and the connection lasts as
    // long as the link. The printer therefore has to stay in place while the link can still emit.
    QObject::connect(&link_, &link::TavrinLink::remoteFilePreviewChanged, &link_, [this] { print(); });
}

void PreviewPrinter::print() {
    const auto& current = link_.remoteFilePreview();
    const auto id = [](const link::TavrinFilePreview& preview) {
        return preview.id.toString(QUuid::WithoutBraces);
    };
    if (!current) {
        if (last_) {
            say_(QStringLiteral("peer drag ended: %1").arg(id(*last_)));
        }
        last_.reset();
        return;
    }
    // With no last preview this is true, and the tests below ask it before they look into last_,
    // which may be empty. A drag that directly replaces another is told as new, without a line for
    // the end of the old one.
    const bool fresh = !last_ || last_->id != current->id;
    if (fresh) {
        say_(QStringLiteral("peer drag: %1 at y %2, fraction %3")
                 .arg(id(*current))
                 .arg(current->pose.y, 0, 'f', 3)
                 .arg(current->pose.fraction, 0, 'f', 3));
    }
    // Decoding is done only when the picture is new or has changed, not for every pose, and with
    // limits on pixels and bytes because the data comes from the peer.
    if (current->image && (fresh || last_->image != current->image)) {
        const auto picture =
            link::TavrinFilePreview::decode(current->image, 1024, link::kMaxPreviewPictureBytes);
        say_(picture
                 ? QStringLiteral("peer drag picture: %1 x %2").arg(picture->width()).arg(picture->height())
                 : QStringLiteral("peer drag picture: not decodable"));
    }
    // A new drag is compared with zero items, so one that arrives without items prints no line
    // until some are there.
    if (current->items.size() != (fresh ? 0 : last_->items.size())) {
        say_(QStringLiteral("peer drag items: %1").arg(current->items.size()));
    }
    if (current->releasedAt && (fresh || !last_->releasedAt)) {
        say_(QStringLiteral("peer drag released at y %1, fraction %2")
                 .arg(current->pose.y, 0, 'f', 3)
                 .arg(current->pose.fraction, 0, 'f', 3));
    }
    last_ = current;
}

} // namespace tavrin::peer
