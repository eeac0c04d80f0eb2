#pragma once

#include "platform/uttype/UTType.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class QPdfDocument;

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

    // A card's frame and tilt in degrees.
    struct Layout {
        QRectF rect;
        double angle = 0;

        // The frame of a card sliding in through `edge` of a container of `size`, `elapsed` seconds
        // after it began: 100 ms of quadratic ease-out from just outside the container.
        QRectF entering(Edge edge, QSizeF size, double elapsed) const;

        bool operator==(const Layout&) const = default;
    };

    // What a document picture is meant to be. Only a torrent's content thumbnail may be a full square.
    enum class DocumentArtwork { Document, TorrentIcon, TorrentThumbnail };

    QUuid id;
    Pose pose;
    std::optional<QByteArray> image;  // JPEG or PNG
    std::optional<double> releasedAt; // none while dragging
    std::optional<Motion> motion;
    std::vector<Item> items; // empty for a single item

    bool operator==(const TavrinFilePreview&) const = default;

    // Takes a newly received pose and eases toward it from where the card is drawn now.
    void receivePose(const Pose& newPose, std::optional<double> newReleasedAt, double now);
    // The pose to draw at a time: the easing's progress, each field held in its range.
    Pose poseAt(double time) const;

    // The frame of the card at `index` in a stack whose front card has `layout`. Indexes past 23 are
    // placed as 23.
    static Layout stackLayout(int index, const Layout& layout);

    // The type by which the photo library would import a file of this name: an image or movie type
    // declared for its extension.
    static std::optional<UTType> photosMediaType(const QString& name);
    // The image type of a file, from its content first and its name second.
    static std::optional<UTType> imageType(const QString& path, const QString& name);
    // Whether a received batch lands in the photo library rather than the file library. `photosOnly` is
    // the sender's statement, absent from senders that make none.
    static bool targetsPhotos(const std::vector<Item>& items, std::optional<bool> photosOnly);

    // The items, each with the picture `known` has for its id (none when it has none).
    static std::vector<Item> keepingPictures(std::vector<Item> items, const std::vector<Item>& known);

    // Preview pictures. A received picture is decoded only when it is at most `byteLimit` bytes and its
    // first image states a size of 1 to `pixelLimit` on each side; it is never scaled down.
    static std::optional<QImage> decode(const std::optional<QByteArray>& data, int pixelLimit,
                                        qsizetype byteLimit);
    static bool hasAlpha(const QImage& image);
    // JPEG at most `pixelLimit` on its longest side, transparent parts on dark grey, at the best of four
    // qualities that fits `byteLimit`.
    static std::optional<QByteArray> jpeg(const QImage& image, int pixelLimit, qsizetype byteLimit);
    // JPEG for opaque pictures; PNG for pictures with alpha, halved in size until it fits.
    static std::optional<QByteArray> artwork(const QImage& image, int pixelLimit, qsizetype byteLimit);
    // The document's first page drawn on white, its longer side `pixelLimit` pixels (pages are scaled up
    // as well); null without a document, a first page or a finite positive page size. Any thread.
    static QImage pdfThumbnail(QPdfDocument* document, int pixelLimit);

    // Our drawn document icon: the blank page with a glyph for the type and the extension as a label.
    // The label needs a GUI application (fonts); without one it is left out.
    static QImage documentIcon(const QString& name, std::optional<UTType> contentType);
    // The desktop icon theme's icon for the file when it is a usable picture of it, else the drawn icon.
    // Main thread.
    static QImage systemDocumentIcon(const QString& path, const UTType& contentType, double scale);
    // Whether a picture shows a document: not nearly empty, and a full square only for a torrent's
    // content thumbnail that is not one flat grey.
    static bool isUsableDocumentArtwork(const QImage& image, DocumentArtwork kind);
};

} // namespace tavrin::link
