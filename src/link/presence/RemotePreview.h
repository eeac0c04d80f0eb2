#pragma once

#include "link/presence/TavrinFilePreview.h"

#include <QByteArray>
#include <QObject>
#include <QUuid>
#include <map>
#include <optional>
#include <set>

namespace tavrin::link {

// What the preview overlay draws of the peer's drag, and the pictures of received batch items that it
// lands in their grid cells. Published values change only on the main thread, and only when they differ.
class RemotePreview final : public QObject {
    Q_OBJECT

public:
    // At most this many landing pictures are awaited and kept for one drag.
    static constexpr std::size_t kMaxLandingImages = 24;

    const std::optional<TavrinFilePreview>& value() const { return value_; }
    void setValue(std::optional<TavrinFilePreview> value);

    const std::map<QUuid, QByteArray>& landingImages() const { return landingImages_; }
    const std::optional<QUuid>& landingDragID() const { return landingDragID_; }

    // Starts the landing state of a drag (none: no drag); a new drag forgets the last one's pictures.
    void begin(const std::optional<QUuid>& dragID);
    // A saved item of the drag whose picture has not arrived yet.
    void expectImage(const QUuid& itemID, const QUuid& dragID);
    // Keeps a picture that is awaited; others are dropped.
    void receiveLandingImage(const QByteArray& data, const QUuid& itemID, const QUuid& dragID);

Q_SIGNALS:
    void valueChanged();
    void landingImagesChanged();

private:
    std::optional<TavrinFilePreview> value_;
    std::map<QUuid, QByteArray> landingImages_;
    std::optional<QUuid> landingDragID_;
    std::set<QUuid> missing_;
};

} // namespace tavrin::link
