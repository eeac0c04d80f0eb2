/*
 * Checks card poses against their ranges and decides which media type a file has and whether a
 * batch belongs in the photo library. The name-based answers share one lookup that accepts an
 * extension when its type conforms to the wanted family. imageType looks at the content before the
 * name, while targetsPhotos goes by names and the sender's statement. Nothing here keeps state
 * between calls.
 */
#include "TavrinFilePreview.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <algorithm>

namespace tavrin::link {
namespace {

// The sender caps its item list at this, so a full list from a sender that says "not only photos"
// is a cut-off batch whose files cannot all be checked.
constexpr std::size_t kFullItemList = 24;

bool within(double value, double low, double high) {
    return value >= low && value <= high; // false for NaN
}

// Uses the part after the last dot, so "trip.old.mov" is looked up as "mov"; a name without an
// extension has no type.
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

} // namespace

bool TavrinFilePreview::Pose::isValid() const {
    return within(y, 0, 1) && within(fraction, -8, 4) && within(width, 1, 1024) && within(aspect, 0.25, 8) &&
           within(angle, -15, 15);
}

std::optional<UTType> TavrinFilePreview::photosMediaType(const QString& name) {
    if (auto image = typeForExtension(name, UTType::image())) {
        return image;
    }
    return typeForExtension(name, UTType::movie());
}

std::optional<UTType> TavrinFilePreview::imageType(const QString& path, const QString& name) {
    // MatchContent ignores the name, so a PNG called "notes.txt" is still recognised as an image.
    const QMimeType sniffed = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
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
    // With no plain files left the answer depends on the sender: three photos give true when it
    // made no statement, but false when it said "not only photos".
    if (files.empty()) {
        return !photosOnly.has_value();
    }
    return std::all_of(files.begin(), files.end(), [](const Item* file) { return isMovieName(file->name); });
}

} // namespace tavrin::link
