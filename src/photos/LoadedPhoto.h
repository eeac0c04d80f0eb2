#pragma once

#include "PngPhotoPreview.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QUuid>
#include <optional>

namespace tavrin::photos {

// One asset loaded at its on-screen pixel size for display, with the placeholder shown until it
// arrives. Only the answer of the current load is applied: one for an earlier asset or size, or that
// arrives after disappear(), is dropped. Main thread only.
class LoadedPhoto final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QImage image READ shownImage NOTIFY imageChanged)

public:
    // The longest requested side.
    static constexpr int maxPixels = 3072;

    // `decoder` decodes PNG data; both outlive this object.
    LoadedPhoto(photostore::PhotoStore& images, SerialExecutor& decoder, QObject* parent = nullptr);
    ~LoadedPhoto() override;

    void setDisplayScale(double scale);
    void setPlaceholder(QImage placeholder);
    // Accept only high dynamic range images.
    void setOnlyHdr(bool onlyHdr) { onlyHdr_ = onlyHdr; }
    // A new asset clears the image and loads (once on screen).
    void setAsset(photostore::AssetRef asset);
    // The size in points at which the asset is drawn; a new pixel size loads again.
    void setSize(QSizeF size);

    void appear();
    void disappear();

    // The loaded image, else the placeholder.
    QImage shownImage() const { return image_ ? *image_ : placeholder_; }
    const std::optional<QImage>& image() const { return image_; }

    // The pixel size requested for `size` points at `scale`.
    static QSize requestSize(QSizeF size, double scale);
    static bool isHighDynamicRange(const QImage& image);

Q_SIGNALS:
    void imageChanged();

private:
    void load();
    void cancel();
    void requestPhoto(QSize target, QUuid token);
    void deliver(QImage image, QUuid token);

    photostore::PhotoStore& images_;
    SerialExecutor& decoder_;
    double displayScale_ = 1;
    photostore::AssetRef asset_;
    QSizeF size_;
    QImage placeholder_;
    bool onlyHdr_ = false;
    bool onScreen_ = false;
    std::optional<QImage> image_;
    std::optional<photostore::RequestId> request_;
    QUuid generation_ = QUuid::createUuid();
    Lifetime lifetime_;
};

} // namespace tavrin::photos
