#pragma once

#include "CardGeometry.h"
#include "CardPictures.h"
#include "CardPullBack.h"
#include "PreviewCards.h"
#include "link/presence/RemotePreview.h"
#include "platform/animation/FrameClock.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::cards {

// The layer of transfer cards over one edge of a tab: the arrivals the tab lands, the peer's live drag
// toward this phone, this phone's outgoing queue on that edge, and the cards pulled back out of it. It
// builds the card list whenever an input changes, inserting, removing and moving rows by card id so that a
// card that stays keeps its row, and while there is a card lays every card out on each frame of the
// window's frame clock at that frame's one media time. Rows are in drawing order (the
// topmost card last); their coordinates are the layer's own, the origin at the top left of `bounds`.
// Main thread.
class PreviewOverlay final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The one shadow under all cards: 0...1 of its full strength.
    Q_PROPERTY(double shadowStrength READ shadowStrength NOTIFY frameChanged)
    Q_PROPERTY(bool photos READ photos CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the card's id, text
        StackRole,                 // its stack's id, text
        ImageRole,                 // QImage, null: the card draws nothing
        TileImageRole,             // the landing tile's picture, QImage
        TileFadeRole,              // 0...1
        XRole,                     // left edge before rotation
        YRole,
        WidthRole,
        HeightRole,
        RotationRole,
        RadiusRole,
        OpacityRole,
        CroppedRole,  // filled and cropped, not an icon
        HeldRole,     // local artwork: shown held
        StripRole,    // QRectF of the pull-back strip, empty without one
        NameRole,     // the item's name, for assistive technologies
        LastRole
    };

    struct Inputs {
        bool tabActive = false;
        bool reduceMotion = false;
        std::vector<link::PreviewArrival> arrivals;
        std::vector<link::PreviewArrival> transitArrivals;
        QHash<QUuid, PhotoLanding> landings;
        QRectF bounds; // window coordinates
        double bottomInset = 0;
        std::optional<preview::PairingCubeFlight> cubeFlight;
    };

    struct Parts {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        outgoing::PhoneOutgoingTransfer& queue;
        link::RemotePreview* remote = nullptr; // the peer's drag on this edge's link; none without a link
        std::function<surface::TavrinControls()> controls;
        CardPictureReader& pictures;
        link::TavrinFilePreview::Edge edge = link::TavrinFilePreview::Edge::Left;
        link::Destination section = link::Destination::Photos;
        ReturnTiles tiles;
        // Hears each decoded picture of an arriving card, by card id.
        std::function<void(const QUuid&, const QImage&)> incomingPicture;
    };

    // One card as drawn on the last frame.
    struct Drawn {
        PreviewCard card;
        CardGeometry geometry;
        QImage image;
        QImage tileImage;
    };

    explicit PreviewOverlay(Parts parts, QObject* parent = nullptr);
    ~PreviewOverlay() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool shown() const { return !cards_.empty(); }
    double shadowStrength() const { return shadowStrength_; }
    bool photos() const { return parts_.section == link::Destination::Photos; }

    // The cards, the topmost first, and the last frame's drawing of them (same order).
    const std::vector<PreviewCard>& cards() const { return cards_; }
    const std::vector<Drawn>& drawn() const { return drawn_; }
    CardPullBack& pullBack() { return pullBack_; }

    // The pull-back drag on a card's strip, in window coordinates.
    Q_INVOKABLE void pullChanged(const QString& stackID, double x, double dx, double dy);
    Q_INVOKABLE void pullEnded(const QString& stackID, double x, double dx, double dy);
    Q_INVOKABLE void pullCancelled();
    // The strip's accessibility action: takes the stack back without a drag.
    Q_INVOKABLE void cancelTransfer(const QString& stackID);

    // Lays the cards out at `now` (the frame clock does it on every frame).
    void drawAt(double now);

Q_SIGNALS:
    void shownChanged();
    void frameChanged();

private:
    struct Record {
        std::unique_ptr<CardPictures> pictures;
        std::optional<double> landingStart;
        bool landingSeen = false;
        std::optional<QSizeF> flightStartSize;
        std::optional<int> queueIndex;
        std::optional<StackShift> stackShift;
        QSizeF dragSize;
    };

    void rebuild();
    void changeRows(const std::vector<Drawn>& drawn);
    std::vector<Drawn> draw(double now);
    void show(std::vector<Drawn> drawn);
    void follow();
    void syncRecords(double now);
    CardGeometryInputs geometryInputs(const PreviewCard& card, const Record& record, double now, bool lead) const;
    QImage displayed(const PreviewCard& card, const Record& record) const;
    QSizeF dragSize(const PreviewCard& card, const QImage& image) const;
    QHash<QUuid, PhotoLanding> landingsInEffect() const;
    double now() const { return parts_.scheduler.clock().mediaTime(); }

    Parts parts_;
    Inputs inputs_;
    CardPullBack pullBack_;
    std::vector<PreviewCard> cards_;
    std::map<QUuid, Record> records_;
    std::optional<std::pair<QUuid, QSizeF>> stackLead_;
    std::vector<Drawn> drawn_;
    double shadowStrength_ = 0;
    QImage cubeImage_;
    QString cubeImagePath_;
    animation::FrameClock::Subscription frames_;
    QObject following_;
};

} // namespace tavrin::cards
