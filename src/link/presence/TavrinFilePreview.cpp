/*
 * Moves and lays out the card of a peer's drag, and sorts its items by kind of media. receivePose
 * starts an easing from the pose that poseAt gives for that moment, and poseAt then reads this
 * motion to give the pose for any draw time. stackLayout and entering are plain geometry on a
 * Layout. The type helpers go by file extension, except imageType, which looks at the content
 * first.
 */
#include "link/presence/TavrinFilePreview.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavrin::link {
namespace {

// The sender caps its item list at this, so a full list from a sender that says "not only photos"
// is a cut-off batch whose files cannot all be checked.
constexpr std::size_t kFullItemList = 24;

bool within(double value, double low, double high) {
    return value >= low && value <= high; // false for NaN
}

std::optional<UTType> typeForExtension(const QString& name, const UTType& conformingTo) {
    const QString extension = QFileInfo(name).suffix();
    if (extension.isEmpty()) {
        return std::nullopt;
    }
    auto type = UTType::fromFilenameExtension(extension);
    if (!type || !type->conforms(conformingTo)) {
        return std::nullopt;
    }
    return type;
}

bool isMovieName(const QString& name) {
    return typeForExtension(name, UTType::movie()).has_value();
}

// Easing of a received pose: the interval since the previous change, stretched, within these bounds.
constexpr double kShortestEasing = 0.075;
constexpr double kLongestEasing = 0.14;
constexpr double kEasingStretch = 1.35;

// Stacks fan out over the first indexes and stay put from this one on.
constexpr int kLastStackPosition = 23;
constexpr double kEnteringDuration = 0.1;

// A field of an eased pose, held in its range; NaN becomes the lower bound.
double held(double value, double low, double high) {
    if (std::isnan(value)) {
        return low;
    }
    return std::clamp(value, low, high);
}

double eased(double from, double to, double progress) {
    return from + (to - from) * progress;
}

} // namespace

bool TavrinFilePreview::Pose::isValid() const {
    return within(y, 0, 1) && within(fraction, -8, 4) && within(width, 1, 1024) && within(aspect, 0.25, 8) &&
           within(angle, -15, 15);
}

void TavrinFilePreview::receivePose(const Pose& newPose, std::optional<double> newReleasedAt, double now) {
    // A repeated pose updates only the release time, so an easing already running keeps its start
    // and its speed.
    if (newPose == pose) {
        releasedAt = newReleasedAt;
        return;
    }
    // With these bounds a gap of 0.08 s gives 0.108 s, one of 0.04 s is raised to 0.075 s and one
    // of 0.2 s is cut to 0.14 s.
    const double duration =
        motion ? std::clamp((now - motion->startedAt) * kEasingStretch, kShortestEasing, kLongestEasing)
               : kShortestEasing;
    // poseAt reads both motion and pose, so it has to run before either is replaced; otherwise the
    // card would jump instead of going on from where it is drawn.
    const Pose from = poseAt(now);
    motion = Motion{from, now, duration};
    pose = newPose;
    releasedAt = newReleasedAt;
}

TavrinFilePreview::Pose TavrinFilePreview::poseAt(double time) const {
    if (!motion) {
        return pose;
    }
    const double t = (time - motion->startedAt) / motion->duration;
    // Quadratic ease-out: at half the time, t = 0.5 gives 0.75 of the way. Times before the start
    // stay at the old pose and times past the end at the new one.
    const double progress = t >= 0 ? 1 - std::pow(1 - std::min(t, 1.0), 2) : 0; // NaN gives 0
    const Pose& from = motion->from;
    return Pose{held(eased(from.y, pose.y, progress), 0, 1),
                held(eased(from.fraction, pose.fraction, progress), -8, 4),
                held(eased(from.width, pose.width, progress), 1, 1024),
                held(eased(from.aspect, pose.aspect, progress), 0.25, 8),
                held(eased(from.angle, pose.angle, progress), -15, 15)};
}

TavrinFilePreview::Layout TavrinFilePreview::stackLayout(int index, const Layout& layout) {
    // Index 0 has no spread and stays on the front card. Index 1 spreads 0.25: scale 0.9775, moved
    // right by 0.035 of the width and tilted 2.25 degrees more. From index 4 the spread is full,
    // so only the side and the small vertical step still change.
    const int n = std::min(index, kLastStackPosition);
    const double spread = std::min(n * 0.25, 1.0);
    const double side = n % 2 != 0 ? 1.0 : -1.0;
    const double scale = 1 - 0.09 * spread;
    const QRectF& front = layout.rect;
    const double width = front.width();
    QRectF rect(0, 0, scale * width, scale * front.height());
    // The vertical step follows the width too, so tall and wide cards step alike.
    rect.moveCenter(QPointF(front.center().x() + side * spread * width * 0.14,
                            front.center().y() + (0.006 * n + 0.1 * spread) * width));
    return Layout{rect, layout.angle + side * spread * 9};
}

QRectF TavrinFilePreview::Layout::entering(Edge edge, QSizeF size, double elapsed) const {
    double progress = elapsed / kEnteringDuration;
    if (!(progress >= 0)) {
        progress = 0;
    }
    if (progress >= 1) {
        return rect;
    }
    const double radians = angle * std::numbers::pi / 180;
    // Half the width of the tilted card's bounding box, so that its corners start outside the
    // container as well.
    const double halfExtent =
        (std::abs(std::cos(radians)) * rect.width() + std::abs(std::sin(radians)) * rect.height()) / 2;
    // With a container 400 wide and an untilted card 100 wide centred at 350, the offset from the
    // right is 100, and at 50 ms a quarter of it, 25, is left. The bound at 0 keeps a card already
    // beyond the edge from being pulled inward.
    const double startOffset = edge == Edge::Right
                                   ? std::max(size.width() + halfExtent - rect.center().x(), 0.0)
                                   : std::min(-halfExtent - rect.center().x(), 0.0);
    return rect.translated(std::pow(1 - progress, 2) * startOffset, 0);
}

std::vector<TavrinFilePreview::Item> TavrinFilePreview::keepingPictures(std::vector<Item> items,
                                                                        const std::vector<Item>& known) {
    for (Item& item : items) {
        const auto match = std::find_if(known.begin(), known.end(),
                                        [&](const Item& existing) { return existing.id == item.id; });
        // An item's own picture is replaced even when nothing matches; with duplicate ids in
        // known, the first one counts.
        item.image = match != known.end() ? match->image : std::nullopt;
    }
    return items;
}

std::optional<UTType> TavrinFilePreview::photosMediaType(const QString& name) {
    if (auto image = typeForExtension(name, UTType::image())) {
        return image;
    }
    return typeForExtension(name, UTType::movie());
}

std::optional<UTType> TavrinFilePreview::imageType(const QString& path, const QString& name) {
    const QMimeType sniffed = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    // Content recognised as something other than an image does not end the search; the name still
    // decides.
    if (sniffed.isValid()) {
        if (auto type = UTType::fromMimeType(sniffed.name(), UTType::image())) {
            return type;
        }
    }
    return typeForExtension(name, UTType::image());
}

bool TavrinFilePreview::targetsPhotos(const std::vector<Item>& items, std::optional<bool> photosOnly) {
    if (photosOnly == true) {
        return true;
    }
    if (photosOnly == false && items.size() == kFullItemList) {
        return false;
    }
    std::vector<const Item*> files;
    for (const Item& item : items) {
        if (!item.isPhoto) {
            files.push_back(&item);
        }
    }
    if (files.empty()) {
        return !photosOnly.has_value();
    }
    // Movie files can join photos there, but a single other file, an image file included, sends
    // the whole batch to the file library.
    return std::all_of(files.begin(), files.end(), [](const Item* file) { return isMovieName(file->name); });
}

} // namespace tavrin::link
