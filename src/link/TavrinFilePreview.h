#pragma once

#include "platform/uttype/UTType.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tavrin::link {

// One dragged thing (a photo, a file or a stack of them) as it crosses between the two devices. Times
// are seconds of the media clock.
struct TavrinFilePreview {
    // Where the card hangs on the screen edge.
    struct Pose {
        double y = 0;        // 0...1, card centre as a fraction of the surface height
        double fraction = 0; // -8...4, card widths inside the edge: 0 just outside, 1 fully inside
        double width = 0;    // 1...1024 points
        double aspect = 0;   // 0.25...8, width / height
        double angle = 0;    // -15...15 degrees

        // Every field inside its range; NaN and infinities are not.
        bool isValid() const;

        bool operator==(const Pose&) const = default;
    };

    // One item of a dragged batch.
    struct Item {
        QUuid id;
        QString name;
        bool isPhoto = false; // a photo-library asset, not a file
        std::optional<QByteArray> image;

        bool operator==(const Item&) const = default;
    };

    // Easing from the pose shown when it began toward `pose`.
    struct Motion {
        Pose from;
        double startedAt = 0;
        double duration = 0;

        bool operator==(const Motion&) const = default;
    };

    // The screen edge a card enters or leaves through.
    enum class Edge { Left, Right };

    QUuid id;
    Pose pose;
    std::optional<QByteArray> image;  // JPEG or PNG
    std::optional<double> releasedAt; // none while dragging
    std::optional<Motion> motion;
    std::vector<Item> items; // empty for a single item

    bool operator==(const TavrinFilePreview&) const = default;

    // The type by which the photo library would import a file of this name: an image or movie type
    // declared for its extension.
    static std::optional<UTType> photosMediaType(const QString& name);
    // The image type of a file, from its content first and its name second.
    static std::optional<UTType> imageType(const QString& path, const QString& name);
    // Whether a received batch lands in the photo library rather than the file library. `photosOnly` is
    // the sender's statement, absent from senders that make none.
    static bool targetsPhotos(const std::vector<Item>& items, std::optional<bool> photosOnly);
};

} // namespace tavrin::link
