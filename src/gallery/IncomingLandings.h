#pragma once

#include "GalleryInsets.h"
#include "cards/PhotoLanding.h"
#include "link/transfer/PreviewArrival.h"
#include "platform/photostore/PhotoTypes.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/KeyedTask.h"
#include "surface/SurfaceModel.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::gallery {

// The grid's tiles as the landings ask for them (TileLocations in the tab; window coordinates).
class LandingTiles {
public:
    virtual ~LandingTiles() = default;
    virtual std::optional<QRectF> settledFrame(const QString& assetID) const = 0;
    virtual std::optional<QRectF> frame(const QString& assetID, const QRectF& visible) const = 0;
    virtual QImage image(const QString& assetID) const = 0;
    virtual void fillImage(const QImage& image, const QString& assetID) = 0;
};

// The photo library as the landings ask for it.
class LandingLibrary {
public:
    virtual ~LandingLibrary() = default;
    // Waits until the saved photos are in the list (or the token is cancelled).
    virtual Task<> resolveArrivals(QSet<QString> assetIDs, CancellationToken token) = 0;
    virtual bool lists(const QString& assetID) const = 0;
    virtual photostore::AuthorizationStatus authorization() const = 0;
};

// Lands the Photos tab's arrivals in their grid tiles, one batch at a time: the leading arrivals of one
// edge that were published together. It opens the edge's receipt, waits (at most 0.84 s after the batch
// began) for the tiles to exist and show something, writes one landing per card for the overlay, fades
// the landed cards, and takes the batch off the front of the list. It also keeps the decoded pictures of
// incoming cards, which a landing tile shows before its own thumbnail has come. Main thread.
class IncomingLandings final : public QObject {
    Q_OBJECT

public:
    static constexpr double kFirstPass = 0.12;
    static constexpr double kPictureWait = 0.16;
    static constexpr double kLongestWait = 0.72;
    static constexpr double kPassInterval = 0.016;
    static constexpr double kDuration = 0.52;
    static constexpr double kReducedDuration = 0.18;
    static constexpr double kFadeHold = 0.15333333333333332;
    static constexpr std::size_t kPictureLimit = 48;

    struct Parts {
        Scheduler& scheduler;
        LandingTiles& tiles;
        LandingLibrary& library;
        // The tab's arrivals, and the tab landed the first `count` of them.
        std::function<const std::vector<link::PreviewArrival>&()> arrivals;
        std::function<void(std::size_t count)> landed;
        std::function<bool()> initialFrameReady;
        std::function<GridInsets()> gridInsets;
        std::function<surface::TavrinControls(link::TavrinFilePreview::Edge)> controls;
        std::function<bool()> reduceMotion;
        // The ids the peer's live drag still uses (its own and its items').
        std::function<QSet<QUuid>()> draggedIDs;
    };

    explicit IncomingLandings(Parts parts, QObject* parent = nullptr);
    ~IncomingLandings() override;

    const QHash<QUuid, cards::PhotoLanding>& landings() const { return landings_; }
    const QHash<QUuid, QImage>& incomingPictures() const { return pictures_; }

    // The tab's state changed: a batch is landed while the tab is active, restarting with its first
    // arrival; `gallery` is the tab's rectangle in the window.
    void follow(bool tabActive, const QRectF& gallery);
    // The overlay decoded an incoming card's picture.
    void recordIncomingBitmap(const QUuid& id, const QImage& image);
    // The scene went to the background: no landing or card picture is kept.
    void clear();

Q_SIGNALS:
    void landingsChanged();

private:
    Task<> landPreviews(std::optional<QUuid> first, CancellationToken token);
    QHash<QUuid, QRectF> measure(const std::vector<link::PreviewArrival>& batch, const QRectF& visible) const;
    bool waits(const std::vector<link::PreviewArrival>& batch, const QHash<QUuid, QRectF>& frames, double startsAt) const;
    bool stillLeads(const QUuid& first) const;
    void setLandings(QHash<QUuid, cards::PhotoLanding> landings);

    Parts parts_;
    QRectF gallery_;
    QHash<QUuid, cards::PhotoLanding> landings_;
    QHash<QUuid, QImage> pictures_;
    std::vector<QUuid> arrivalIDs_;
    // Cleared when this goes: a cancelled landing that resumes later touches nothing.
    std::shared_ptr<bool> alive_;
    Logger log_{"local.tavrin-vask", "Gallery"};
    KeyedTask<std::optional<QUuid>> task_;
};

} // namespace tavrin::gallery
