/*
 * Stages the passing of a cube between two phones in one named state and describes the result as a
 * render request. The constructor ties the screen to a table, inputs and failure that live beside
 * it. `prepare` fills these, refreshes the screen, moves the clock by fixed steps and plays finger
 * events where a state needs them; `request` then reads the outcome without moving anything.
 * `prepare` therefore has to come first, and time passes only through its advances, so a state
 * stops at the same moment however long the work takes.
 */
#include "PhoneCubeShots.h"

#include "app/cube/CubeArtwork.h"
#include "app/models/WorkspaceLayout.h"
#include "platform/crypto/X25519PrivateKey.h"

namespace tavrin::shot {

namespace {

using cube::PhoneCubeMode;
using gestures::GestureState;

// The callbacks set here do nothing, which lets the cube's view call them with no edge behind it.
// `isOutsideFileDropZone` has to return a value: it answers true for any height, so no position
// counts as inside the drop zone.
surface::TavrinControls quietControls() {
    surface::TavrinControls table;
    table.liftFeedback = [] {};
    table.trialLiftFeedback = [] {};
    table.invitationThresholdFeedback = [] {};
    table.trackInvitation = [](std::optional<double>, bool) {};
    table.endInvitationDrag = [](bool) {};
    table.trackHeldFile = [](QPointF, std::optional<surface::TavrinBottomTarget>) {};
    table.endFileHold = [] {};
    table.setFileDropReady = [](bool) {};
    table.isOutsideFileDropZone = [](double) { return true; };
    return table;
}

// The key is one letter repeated 32 times, so offers made with different letters can be told apart
// by key. All share one expiry and one pull, which leaves name, key and height as the differences
// between them.
pairing::Offer offerFrom(const QString& name, char key, double height) {
    pairing::Offer offer;
    offer.record.name = name;
    offer.record.key = QByteArray(32, key);
    offer.record.height = height;
    offer.record.pull = 0.84;
    offer.record.supportsLivePull = true;
    offer.expiresAt = 4e9;
    return offer;
}

pairing::NearbyPhone phoneNamed(const QString& name, char key) {
    return {QUuid::createUuid(), name, QByteArray(32, key), {}};
}

} // namespace

// `screen` is declared last in the struct and so is built after the scheduler, frames and table it
// is handed. Its lambdas hold `this`, so the object has to stay at one address for as long as the
// screen lives.
PhoneCubeModels::PhoneCubeModels(ui::Environment& shown, QSizeF screenSize,
                                 std::function<surface::TavrinControls()> controls)
    : environment(shown), size(screenSize),
      screen({scheduler, frames, pairing, [this] { return inputs; },
              cube::PhoneCubeHooks{controls ? std::move(controls) : [] { return quietControls(); },
                                   [] { return false; }, {}, {}, {},
                                   // As the root takes an accepted cube: on to the parking place.
                                   [this](const QByteArray&, QPointF center, double width, double angle) {
                                       // The flight starts at the clock's present time, so
                                       // `request` shows it as far along as the clock has been
                                       // advanced since this hook ran.
                                       flight = preview::PairingCubeFlight{
                                           QUuid::createUuid(), center,
                                           app::cubeParkingSpot(QRectF(QPointF(0, 0), size)), width, angle,
                                           app::kCubeArtwork, preview::PairingCubeFlight::kArtworkAspect,
                                           scheduler.now()};
                                   },
                                   {}, {}},
              app::kCubeArtwork, cube::kPhoneCubeAspect, [this] { return failure; }, [] {}}) {}

const QStringList& PhoneCubeModels::states() {
    // These names have to match the strings compared in `prepare`. A name it does not compare is
    // not refused: like `revealed`, it ends up as one offer resting on the receiving phone.
    static const QStringList all{QStringLiteral("parked"),        QStringLiteral("revealed"),
                                 QStringLiteral("grip-receiving"), QStringLiteral("grip-sending"),
                                 QStringLiteral("confirmation"),  QStringLiteral("departure"),
                                 QStringLiteral("chooser"),       QStringLiteral("hint-exiting"),
                                 QStringLiteral("offers"),        QStringLiteral("offers-many")};
    return all;
}

// Expects a fresh object: it sets what a state needs but does not clear what an earlier state
// left, such as a flight or a receipt.
void PhoneCubeModels::prepare(const QString& state) {
    pairing.takesRequests = true;
    const bool sending = state == QLatin1String("parked") || state == QLatin1String("grip-sending") ||
                         state == QLatin1String("departure") || state == QLatin1String("chooser");
    screen.setFrame(QRectF(QPointF(0, 0), size));
    if (sending) {
        auto key = crypto::X25519PrivateKey::generate();
        pairing.parked = pairing::ParkedOffer{QStringLiteral("shot"),
                                              std::make_shared<const crypto::X25519PrivateKey>(std::move(*key)),
                                              0.42, std::nullopt, 0.84, 0};
        if (state == QLatin1String("chooser")) {
            pairing.choices = {phoneNamed(QStringLiteral("Bo’s iPhone"), 'b'),
                               phoneNamed(QStringLiteral("Cleo’s iPhone"), 'c'),
                               phoneNamed(QStringLiteral("Kitchen iPhone"), 'k')};
        } else {
            pairing.aimed = pairing::OutgoingOffer{*pairing.parked, phoneNamed(QStringLiteral("Bo’s iPhone"), 'b'), 4e9};
        }
    } else if (state == QLatin1String("offers")) {
        // Three phones offer a cube at once: the picker chooses which one shows.
        pairing.offerList = {offerFrom(QStringLiteral("Ana’s iPhone"), 'a', 0.42),
                             offerFrom(QStringLiteral("Bartholomew’s iPhone"), 'b', 0.5),
                             offerFrom(QStringLiteral("Kitchen iPhone"), 'k', 0.6)};
    } else if (state == QLatin1String("offers-many")) {
        // Five at once: lines of two pills, and the last alone.
        pairing.offerList = {offerFrom(QStringLiteral("Ana’s iPhone"), 'a', 0.42),
                             offerFrom(QStringLiteral("Bo’s iPhone"), 'b', 0.5),
                             offerFrom(QStringLiteral("Cleo’s iPhone"), 'c', 0.6),
                             offerFrom(QStringLiteral("Kitchen iPhone"), 'k', 0.7),
                             offerFrom(QStringLiteral("Dev’s iPhone"), 'd', 0.8)};
    } else {
        pairing.offerList = {offerFrom(QStringLiteral("Ana’s iPhone"), 'a', 0.42)};
    }
    // Table and inputs have to be complete before the refresh, since the cube dereferenced below
    // has to exist by then.
    inputs = cube::PhonePeerCube::Inputs{sending ? PhoneCubeMode::Sending : PhoneCubeMode::Receiving, false,
                                         std::nullopt, true};
    screen.refresh();
    // The cube rests at the edge, revealed on the receiving phone, its bob under way.
    scheduler.advance(1.2);
    cube::PhonePeerCube& model = *screen.cube();
    if (state == QLatin1String("grip-receiving") || state == QLatin1String("confirmation")) {
        // Pulled in half way, as the giving phone sees the pull fall to half.
        const double halfIn = -model.cubeWidth() * 0.25;
        // A quarter of the width towards smaller x: a cube 120 wide is pulled 30 points to the
        // left. The pan has to begin before it can change.
        model.handleIncomingPan(cube::PhonePeerCube::PanState::Began, QPointF());
        model.handleIncomingPan(cube::PhonePeerCube::PanState::Changed, QPointF(halfIn, 8));
        scheduler.advance(0.1);
        if (state == QLatin1String("confirmation")) {
            // The confirmation continues the same pan to 90 points and lifts the finger at the
            // same spot, so the release itself adds no movement.
            model.handleIncomingPan(cube::PhonePeerCube::PanState::Changed, QPointF(-90, 8));
            model.handleIncomingPan(cube::PhonePeerCube::PanState::Ended, QPointF(-90, 8));
            // `front()` relies on the list holding an offer; both states in this branch got
            // exactly one above.
            pairing.receipt = pairing::CubeReceipt{pairing.offerList.front().key(), 0.42, false, std::nullopt,
                                                   std::nullopt};
            screen.refresh();
            scheduler.advance(0.12);
        }
    } else if (state == QLatin1String("hint-exiting")) {
        // The pairing completes while the cube rests: half way through, the hint runs on and fades.
        pairing.isCompleting = true;
        screen.refresh();
        // Drawn at the moment of the change and again after the step, so the screen has a frame at
        // the start of the fade as well as one inside it.
        screen.draw(scheduler.now());
        scheduler.advance(0.1);
    } else if (state == QLatin1String("grip-sending")) {
        pairing.pull = 0.5;
        screen.refresh();
        scheduler.advance(0.12);
    } else if (state == QLatin1String("departure")) {
        // The offer's id is read while the parked offer is still there, so the departure is
        // recorded before both offers are cleared.
        pairing.departed = pairing::Departure{QUuid::createUuid(), pairing.parked->offerId(),
                                              pairing::DepartureReason::Declined, 0.42, 0, true, std::nullopt};
        pairing.parked.reset();
        pairing.aimed.reset();
        screen.refresh();
        scheduler.advance(0.3);
    } else if (state == QLatin1String("chooser")) {
        screen.refresh();
    }
    screen.draw(scheduler.now());
}

ui::ShotRequest PhoneCubeModels::request(double scale) const {
    // The properties carry bare pointers, so these models have to outlive the render. The cast is
    // needed because this method is const while the view takes a pointer to a changeable screen.
    ui::ShotRequest request{
        QStringLiteral("tavrin.cube"),
        QStringLiteral("PhonePeerCubeView"),
        {{QStringLiteral("environment"), QVariant::fromValue(&environment)},
         {QStringLiteral("screen"), QVariant::fromValue(const_cast<cube::PhonePeerCubeScreen*>(&screen))}},
        size.toSize(),
        scale,
        {}};
    if (flight) {
        const auto sample = flight->sample(scheduler.now(), false);
        request.overlays.push_back({QStringLiteral("tavrin.app"),
                                    QStringLiteral("FlyingPairingCube"),
                                    {{QStringLiteral("center"), sample.center},
                                     {QStringLiteral("cubeWidth"), sample.size.width()},
                                     {QStringLiteral("angle"), sample.angle}}});
    }
    return request;
}

} // namespace tavrin::shot
