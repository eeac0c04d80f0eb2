/*
 * Presents the controller's lift as a list model with one row per card, ordered from back to
 * front. Each change of the controller rebuilds the cards in liftChanged, which hands the animated
 * values of a surviving card on to its successor and gives them new targets. The frame callback
 * then announces new data while something moves, and data works out the pose for the current media
 * time whenever a role is read. The values are kept in window coordinates and become relative to
 * the layer's bounds only on reading.
 */
#include "LiftLayer.h"

namespace tavrin::lift {

using animation::AnimatedValue;

namespace {
// Indexes Card::values, so the order must match the list in valuesOf. X and Y are the card's
// centre, not its corner.
enum Value { X, Y, W, H, Radius, Rotation, Scale, Opacity };

std::array<double, 8> valuesOf(const CardPose& pose) {
    return {pose.frame.center().x(), pose.frame.center().y(), pose.frame.width(), pose.frame.height(),
            pose.radius, pose.rotation, pose.scale, pose.opacity};
}
} // namespace

LiftLayer::LiftLayer(LiftController& controller, animation::FrameClock& clock, std::function<QRectF()> bounds,
                     QObject* parent)
    : QAbstractListModel(parent), controller_(controller), bounds_(std::move(bounds)),
      frames_(clock.subscribe(0, [this](double now) { return frame(now); })),
      cubeReturn_(
          clock, [&controller] { return controller.scheduler().clock().mediaTime(); },
          [&controller] { return controller.reduceMotion(); }) {
    connect(&controller_, &LiftController::changed, this, &LiftLayer::liftChanged);
    // Picks up a lift that existed before this layer was connected.
    liftChanged();
}

int LiftLayer::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cards_.size()); }

QHash<int, QByteArray> LiftLayer::roleNames() const {
    return {{ImageRole, "image"},       {XRole, "cardX"},         {YRole, "cardY"},
            {WidthRole, "cardWidth"},   {HeightRole, "cardHeight"}, {RadiusRole, "cornerRadius"},
            {RotationRole, "cardRotation"}, {ScaleRole, "cardScale"}, {OpacityRole, "cardOpacity"},
            {HeldRole, "held"},         {BoostsRole, "boostsSDR"}, {ClearRole, "clearBackground"},
            {HeldSinceRole, "heldSince"}, {StackIndexRole, "stackIndex"}};
}

CardPose LiftLayer::poseAt(int row, double time) const {
    const Card& card = cards_.at(std::size_t(row));
    if (card.dismissal) {
        // A closing viewer's photo follows its flight's formula on every frame.
        CardPose pose = visuals::dismissalCard(*card.dismissal, *card.dismissal->dismissalFlight, time);
        pose.frame.translate(-bounds_().topLeft());
        return pose;
    }
    const auto& values = card.values;
    const auto at = [&values, time](Value which) { return values[which]->value(time); };
    const QSizeF size(at(W), at(H));
    const QRectF bounds = bounds_();
    CardPose pose;
    // From centre to corner, then into the layer's coordinates: a centre at 200, a width of 100
    // and bounds starting at 20 give x = 200 - 50 - 20 = 130.
    pose.frame = QRectF(QPointF(at(X) - size.width() / 2 - bounds.left(), at(Y) - size.height() / 2 - bounds.top()), size);
    pose.radius = at(Radius);
    pose.rotation = at(Rotation);
    pose.scale = at(Scale);
    pose.opacity = at(Opacity);
    return pose;
}

QVariant LiftLayer::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Card& card = cards_[std::size_t(index.row())];
    // Sampled anew for each role from the scheduler's clock, so a view that reads between two
    // frames still gets the present pose.
    const CardPose pose = poseAt(index.row(), controller_.scheduler().clock().mediaTime());
    switch (role) {
    case ImageRole:
        return card.image;
    case XRole:
        return pose.frame.x();
    case YRole:
        return pose.frame.y();
    case WidthRole:
        return pose.frame.width();
    case HeightRole:
        return pose.frame.height();
    case RadiusRole:
        return pose.radius;
    case RotationRole:
        return pose.rotation;
    case ScaleRole:
        return pose.scale;
    case OpacityRole:
        return pose.opacity;
    case HeldRole:
        return card.held;
    case BoostsRole:
        return card.boosts;
    case ClearRole:
        return !card.image.isNull();
    case HeldSinceRole:
        // NaN tells the view that the card does not float, as any ordinary number could be a real
        // start time.
        return card.heldSince.value_or(qQNaN());
    case StackIndexRole:
        return card.stackIndex;
    default:
        return {};
    }
}

// A card seen for the first time gets its values created at the target and so appears there
// without moving. A known card keeps its values and heads for the new target from wherever it is.
// A dismissal card is given values as well, though poseAt ignores them.
void LiftLayer::place(Card& card, const CardPose& pose, const std::optional<animation::Animation>& animation,
                      bool appearing) {
    const auto targets = valuesOf(pose);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!card.values[i]) {
            card.values[i] = std::make_unique<AnimatedValue>(controller_.scheduler(), targets[i]);
        } else if (!appearing) {
            card.values[i]->set(targets[i], animation);
        }
    }
}

void LiftLayer::liftChanged() {
    // The cube's return is drawn independently of the lift, so it is passed on even when there is
    // none.
    cubeReturn_.show(controller_.state().pairingCubeReturn);
    const auto& lift = controller_.lift();
    const QRectF bounds = bounds_();
    const bool reduce = controller_.reduceMotion();
    const auto& animation = controller_.lastAnimation();

    std::vector<Card> next;
    if (lift) {
        // Back to front: the last companion first, the lead last.
        for (int position = int(lift->stack.size()) - 1; position >= 0; --position) {
            const auto& photo = lift->stack[std::size_t(position)];
            Card card;
            card.id = photo.id;
            card.image = photo.image;
            card.boosts = true;
            // Counts from 1 behind the lead: with two companions the rows are 2, 1 and then the
            // lead.
            card.stackIndex = position + 1;
            // A companion floats from when it joined, while the lift is held and it sits in its slot.
            if (lift->stage == LiftStage::Held && photo.joined && !reduce) {
                card.heldSince = photo.startedAt;
            }
            next.push_back(std::move(card));
        }
        Card lead;
        lead.id = lift->id;
        lead.image = lift->image;
        lead.held = lift->stage == LiftStage::Held;
        if (lead.held && !reduce) {
            lead.heldSince = lift->startedAt;
        }
        if (lift->dismissalFlight) {
            lead.dismissal = *lift;
        }
        next.push_back(std::move(lead));
        for (auto& card : next) {
            const auto old = std::find_if(cards_.begin(), cards_.end(), [&card](const Card& each) { return each.id == card.id; });
            const bool appearing = old == cards_.end();
            if (!appearing) {
                // This leaves the old card without values, so poseAt must not be called on cards_
                // until it has been replaced below.
                card.values = std::move(old->values);
            }
            CardPose pose;
            if (card.id == lift->id) {
                pose = visuals::leadCard(*lift, bounds, reduce);
            } else {
                const auto photo = std::find_if(lift->stack.begin(), lift->stack.end(),
                                                [&card](const StackPhoto& each) { return each.id == card.id; });
                pose = visuals::stackedCard(*lift, *photo, int(photo - lift->stack.begin()) + 1, bounds, reduce);
            }
            place(card, pose, animation, appearing);
        }
    }
    // The same ids in the same order mean that only the contents changed, and the view can keep
    // its items. A card added, removed or replaced resets the model, but flights go on, because
    // the surviving values have already been moved over.
    const bool sameCards = std::equal(next.begin(), next.end(), cards_.begin(), cards_.end(),
                                      [](const Card& a, const Card& b) { return a.id == b.id; });
    if (sameCards) {
        cards_ = std::move(next);
        // With no rows there is no valid index to report.
        if (!cards_.empty()) {
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        }
    } else {
        beginResetModel();
        cards_ = std::move(next);
        endResetModel();
    }
    // A landed lift keeps its rows while it fades but no longer counts as shown.
    const bool shown = lift.has_value() && !lift->landed;
    const double shadow = lift ? visuals::shadowOpacity(*lift) : 0;
    if (shown != shown_ || shadow != shadowOpacity_) {
        shown_ = shown;
        shadowOpacity_ = shadow;
        Q_EMIT layerChanged();
    }
    // frame stops asking for more once everything is at rest, so a change has to start it again.
    frames_.wake();
}

bool LiftLayer::frame(double now) {
    if (cards_.empty()) {
        return false;
    }
    // Set before the signals so that their receivers read the time of this frame.
    artworkTime_ = now;
    Q_EMIT frameChanged();
    Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    // Returning true asks for another frame. A floating card needs them for as long as it is held,
    // and a dismissal flight is checked by its own end time because it does not run on the
    // animated values.
    return std::any_of(cards_.begin(), cards_.end(), [now](const Card& card) {
        const bool flying = card.dismissal && now < card.dismissal->dismissalFlight->startedAt +
                                                           card.dismissal->dismissalFlight->duration;
        return flying || card.heldSince || std::any_of(card.values.begin(), card.values.end(),
                                             [now](const auto& value) { return value->isAnimating(now); });
    });
}

} // namespace tavrin::lift
