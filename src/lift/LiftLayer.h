#pragma once

#include "LiftController.h"
#include "LiftVisuals.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"
#include "preview/TileReturnDrawing.h"

#include <QAbstractListModel>
#include <QImage>
#include <QUuid>
#include <array>
#include <memory>
#include <vector>

namespace tavrin::lift {

// The lifted layer of the Photos tab: one row per card, the companions from the back of the stack to
// the front and the lead card last, each at its animated pose. A change of the lift moves every card
// toward its new pose with the animation the change came with; the frames follow the window's frame
// clock while a card moves. Coordinates are the layer's own (the tab's bounds' origin subtracted).
// Main thread.
class LiftLayer final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY layerChanged)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY layerChanged)
    // The media time of the frame drawn now; held cards float by it.
    Q_PROPERTY(double artworkTime READ artworkTime NOTIFY frameChanged)
    // The pairing cube flying back into its tile (preview::TileReturnDrawing), window coordinates.
    Q_PROPERTY(QObject* cubeReturn READ cubeReturn CONSTANT)

public:
    enum Role {
        ImageRole = Qt::UserRole + 1, // QImage
        XRole,       // the card's left edge before rotation and scale
        YRole,
        WidthRole,
        HeightRole,
        RadiusRole,
        RotationRole, // degrees, about the centre
        ScaleRole,    // about the centre
        OpacityRole,
        HeldRole,       // shows its held boost
        BoostsRole,
        ClearRole,      // drawn on a clear background
        HeldSinceRole,  // media time its float began, NaN while it does not float
        StackIndexRole, // 0 for the lead, 1 for the first companion
        LastRole
    };

    LiftLayer(LiftController& controller, animation::FrameClock& clock, std::function<QRectF()> bounds,
              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool shown() const { return shown_; }
    double shadowOpacity() const { return shadowOpacity_; }
    double artworkTime() const { return artworkTime_; }
    preview::TileReturnDrawing* cubeReturn() { return &cubeReturn_; }
    // The pose of row `row` at `time`.
    CardPose poseAt(int row, double time) const;

Q_SIGNALS:
    void layerChanged();
    void frameChanged();

private:
    struct Card {
        QUuid id;
        QImage image;
        bool held = false;
        bool boosts = false;
        std::optional<double> heldSince;
        int stackIndex = 0;
        std::optional<Lift> dismissal; // the lead of a closing viewer, drawn on its flight
        std::array<std::unique_ptr<animation::AnimatedValue>, 8> values;
    };

    void liftChanged();
    void place(Card& card, const CardPose& pose, const std::optional<animation::Animation>& animation,
               bool appearing);
    bool frame(double now);

    LiftController& controller_;
    std::function<QRectF()> bounds_;
    std::vector<Card> cards_;
    bool shown_ = false;
    double shadowOpacity_ = 0;
    double artworkTime_ = 0;
    animation::FrameClock::Subscription frames_;
    preview::TileReturnDrawing cubeReturn_;
};

} // namespace tavrin::lift
