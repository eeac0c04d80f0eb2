/*
 * Brings the pairing cube's screen into a named state by playing real gestures on it and by
 * setting what its root reports. The root's fields are plain values that announce no change, so a
 * state writes them first, then refreshes the screen and advances the clock. The edges answer with
 * a pull chosen by the state, whatever the finger's position. A last draw fixes the screen at the
 * moment the clock has reached.
 */
#include "CubeShots.h"

#include "app/cube/CubeArtwork.h"

namespace tavrin::shot {

namespace {

using gestures::GestureState;

surface::TavrinControls pulledBy(double pull) {
    surface::TavrinControls table;
    table.trialLiftFeedback = [] {};
    table.trackHeldFile = [](QPointF, std::optional<surface::TavrinBottomTarget>) {};
    // The pull is copied into this table, so a later change shows only in a table made afterwards.
    // Without a finger position the answer is 0.
    table.track = [pull](std::optional<double> x) { return x ? pull : 0.0; };
    table.setFileDropReady = [](bool) {};
    table.isOutsideFileDropZone = [](double) { return false; };
    table.endFileHold = [] {};
    table.cancel = [] {};
    table.endInvitationDrag = [](bool) {};
    return table;
}

} // namespace

// Accepts whichever side is asked for and puts a fresh try-out in the sending stage, which
// phoneTrial() reports from then on.
bool ShotCubeRoot::connect(preview::PairingCubeSide, const link::TavrinFilePreview::Pose&, double) {
    link::PhoneTrial sent = link::PhoneTrial::freshCubePairing();
    sent.stage = link::PhoneTrial::Stage::Sending;
    trial = sent;
    return true;
}

Task<> ShotCubeRoot::landReturnedCube(link::PhoneTrial, std::optional<QString>, double, CancellationToken) {
    // Finishes without waiting for anything, so whoever awaits the landing goes straight on.
    co_return;
}

// The lambda keeps `this` and reads the pull anew at each call, so a value set later reaches the
// next table. The models must therefore stay at their address while the screen lives.
CubeModels::CubeModels(ui::Environment& shown, QSizeF screenSize)
    : environment(shown), size(screenSize),
      screen({scheduler, frames, root, [this](preview::PairingCubeSide) { return pulledBy(pull); }, [] { return false; },
              app::kCubeArtwork, preview::PairingCubeFlight::kArtworkAspect}) {}

const QStringList& CubeModels::states() {
    // These names have to match the comparisons in prepareCubeScreen(). A name unknown there
    // raises no error and looks like "rest".
    static const QStringList all{QStringLiteral("rest"),        QStringLiteral("held"),
                                 QStringLiteral("pulled-mac"),  QStringLiteral("pulled-phone"),
                                 QStringLiteral("committed"),   QStringLiteral("chooser"),
                                 QStringLiteral("waiting"),     QStringLiteral("returning"),
                                 QStringLiteral("hint-midway"), QStringLiteral("issue"),
                                 QStringLiteral("chooser-many"), QStringLiteral("phone-setup")};
    return all;
}

void prepareCubeScreen(cube::PairingCubeScreen& screen, ManualScheduler& scheduler, ShotCubeRoot& root,
                       QSizeF size, const QString& state, const std::function<void(double)>& setPull) {
    const QRectF frame(QPointF(0, 0), size);
    // Opened by a lift toward the other phone: the cube goes to a phone only.
    root.phoneSetup = state == QLatin1String("phone-setup");
    // The root's setup flag is already set here, so the screen finds the right sides on offer as
    // soon as it is presented.
    screen.setFrame(frame);
    screen.setPresented(true);
    // The cube has dropped in and floats; its cues are out, unless caught on their way.
    scheduler.advance(state == QLatin1String("hint-midway") ? 0.5 : 2.0);
    cube::PairingCubeGestures& cube = *screen.gestures();
    const double held = cube::cubeWidth(size.width()) * cube::PairingCubeGestures::kHeldScale;
    const QPointF start = frame.center();
    // Picks the cube up at the centre, then moves it in one step, with 0.4 s after each for the
    // motion to follow. The hold stays open; only "committed" ends it.
    const auto hold = [&](QPointF to) {
        cube.handleHold({GestureState::Began, start, {}, {}}, frame, held);
        scheduler.advance(0.4);
        cube.handleHold({GestureState::Changed, to, {}, {}}, frame, held);
        scheduler.advance(0.4);
    };
    if (state == QLatin1String("held")) {
        hold(start + QPointF(4, 6));
    } else if (state == QLatin1String("pulled-mac")) {
        // The distance scales with the screen: on one 400 points wide the finger goes 120 points
        // left and 10 up.
        hold(start - QPointF(size.width() * 0.3, 10));
    } else if (state == QLatin1String("pulled-phone")) {
        hold(start + QPointF(size.width() * 0.3, -10));
    } else if (state == QLatin1String("committed")) {
        // Let go over the desktop's edge: the cube flies off it.
        if (setPull) {
            // Raised before the hold, so that the pull is already past the drop when the finger
            // lets go. Without a setter, the caller's own edges decide.
            setPull(0.9);
        }
        hold(start - QPointF(size.width() * 0.4, 0));
        cube.handleHold({GestureState::Ended, start - QPointF(size.width() * 0.4, 0), {}, {}}, frame, held);
        screen.refresh();
        // Just 0.09 s, to catch the cube in flight.
        scheduler.advance(0.09);
    } else if (state == QLatin1String("chooser") || state == QLatin1String("chooser-many") ||
               state == QLatin1String("waiting")) {
        // Sets the same stage as connect() does, but without a gesture. "waiting" adds no
        // desktops, which is its only difference from the two chooser states.
        link::PhoneTrial sent = link::PhoneTrial::freshCubePairing();
        sent.stage = link::PhoneTrial::Stage::Sending;
        root.trial = sent;
        if (state == QLatin1String("chooser")) {
            root.targets = {{QUuid::createUuid(), QStringLiteral("Studio desk")},
                            {QUuid::createUuid(), QStringLiteral("Attic workstation")}};
        } else if (state == QLatin1String("chooser-many")) {
            // More than the panel holds: the list scrolls and shows its indicator.
            for (const char* name : {"Studio desk", "Attic workstation", "Library", "Front office", "Lab bench",
                                     "Print room", "Garden shed"}) {
                root.targets.push_back({QUuid::createUuid(), QString::fromUtf8(name)});
            }
        }
        screen.refresh();
        scheduler.advance(1);
    } else if (state == QLatin1String("returning")) {
        link::PhoneTrial onDesk = link::PhoneTrial::freshCubePairing();
        onDesk.stage = link::PhoneTrial::Stage::OnMac;
        root.trial = onDesk;
        root.edge = link::TrialEdgePose{102, 140};
        screen.refresh();
        scheduler.advance(1);
    } else if (state == QLatin1String("issue")) {
        root.issue = QStringLiteral("The Mac didn’t answer. Try again.");
        // Unlike the states above, this one does not advance the clock after the refresh.
        screen.refresh();
    }
    // The clock stands still from here, so this draws the state's final moment, including changes
    // made since the last advance.
    screen.draw(scheduler.now());
}

void CubeModels::prepare(const QString& state) {
    prepareCubeScreen(screen, scheduler, root, size, state, [this](double value) { pull = value; });
}

ui::ShotRequest CubeModels::request(double scale) const {
    // The view takes a mutable pointer, hence the cast in a const method. Only pointers to the
    // screen and the environment are passed on, so the models have to outlive the shot.
    return {QStringLiteral("tavrin.cube"),
            QStringLiteral("PairingCubeView"),
            {{QStringLiteral("environment"), QVariant::fromValue(&environment)},
             {QStringLiteral("screen"), QVariant::fromValue(const_cast<cube::PairingCubeScreen*>(&screen))}},
            size.toSize(),
            scale};
}

} // namespace tavrin::shot
