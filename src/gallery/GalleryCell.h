#pragma once

#include "GalleryCellLook.h"
#include "ui/collection/CollectionCell.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tavrin::gallery {

// One tile of the Photos grid: what the grid controller tells it to show, and its look. The delegate
// draws `image` in `imageFrame` over the background, the play badge, and the refraction while the edge
// light reaches the tile; its button calls activate().
class GalleryCell final : public ui::collection::CollectionCell {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(bool imageShown READ imageShown NOTIFY changed)
    Q_PROPERTY(bool videoBadgeShown READ videoBadgeShown NOTIFY changed)
    Q_PROPERTY(bool refractionShown READ refractionShown NOTIFY changed)
    Q_PROPERTY(bool pickedMarkShown READ pickedMarkShown NOTIFY changed)
    // What the refraction draws of the tile: its picture (else the empty fill) and a video's badge.
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(bool video READ isVideo NOTIFY changed)
    Q_PROPERTY(int background READ background NOTIFY changed)
    Q_PROPERTY(bool clips READ clips NOTIFY changed)
    Q_PROPERTY(double artworkOpacity READ artworkOpacity NOTIFY changed)
    // The delegate eases the last change of the opacity over 0.18 s, from where it is, instead of
    // setting it at once.
    Q_PROPERTY(bool artworkOpacityAnimates READ artworkOpacityAnimates NOTIFY changed)
    Q_PROPERTY(bool contentHidden READ contentHidden NOTIFY changed)
    Q_PROPERTY(bool actionable READ actionable NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

public:
    static inline const QString reuseID = QStringLiteral("GalleryPhoto");

    explicit GalleryCell(QObject* parent = nullptr) : CollectionCell(parent) {}

    // The item identifier (an asset or capture item id); none until configured.
    std::optional<QString> identifier;
    // The asset shown; none for placeholders and cached substitutes.
    photostore::AssetRef asset;
    QSet<QString> hiddenAssets;
    bool deleting = false;
    // The edge light reaches the tile.
    bool refracted = false;
    // Picked for the next lifted stack.
    bool picked = false;
    // The tap handler and the "Send to Mac" action; each answers whether it acted.
    std::function<bool()> activateHandler;
    std::function<bool()> sendHandler;

    const QImage& image() const { return image_; }
    bool hasImage() const { return !image_.isNull(); }
    bool isVideo() const { return asset && asset->mediaType == photostore::MediaType::Video; }
    // Shows `image` unless it is the very picture shown already.
    void show(const QImage& image);
    void setImage(const QImage& image) { image_ = image; }
    double artworkOpacity() const { return artworkOpacity_; }
    bool artworkOpacityAnimates() const { return artworkOpacityAnimates_; }
    void setArtworkOpacity(double opacity, bool animated = false) {
        artworkOpacity_ = opacity;
        artworkOpacityAnimates_ = animated;
    }
    bool contentHidden() const { return contentHidden_; }
    void setContentHidden(bool hidden) { contentHidden_ = hidden; }
    bool actionable() const { return actionable_; }
    void setActionable(bool actionable, QString accessibleName);
    const QString& accessibleName() const { return accessibleName_; }

    // Recomputes the look from the fields and tells the delegate.
    void updatePresentation();
    const GalleryCellLook& look() const { return look_; }
    bool imageShown() const { return look_.imageShown; }
    bool videoBadgeShown() const { return look_.videoBadgeShown; }
    bool refractionShown() const { return look_.refractionShown; }
    bool pickedMarkShown() const { return look_.pickedMarkShown; }
    int background() const { return int(look_.background); }
    bool clips() const { return look_.clips; }

    // The button's tap and accessibility activation; false without a handler.
    Q_INVOKABLE bool activate() { return activateHandler ? activateHandler() : false; }
    Q_INVOKABLE bool sendToMac() { return sendHandler ? sendHandler() : false; }
    // The image's frame inside the tile.
    Q_INVOKABLE QRectF imageFrame(QSizeF bounds) const;

Q_SIGNALS:
    void changed();

protected:
    void prepareForReuse() override;

private:
    QImage image_;
    double artworkOpacity_ = 1;
    bool artworkOpacityAnimates_ = false;
    bool contentHidden_ = false;
    bool actionable_ = false;
    QString accessibleName_;
    GalleryCellLook look_;
};

} // namespace tavrin::gallery
