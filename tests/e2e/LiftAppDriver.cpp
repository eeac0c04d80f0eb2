// tavrin-lift-app: the application's photo lift without its screens, for the end-to-end tests. It opens
// the phone's session on a data folder as tavrin-vask does, puts a new photo into its library, and runs
// the lift's models over the real link, queue and photo sender, standing in for the user and the edge
// surface: it holds the photo, drags it to the desktop's edge (or, with --to-phone, to the other
// phone's) in small steps and lets go over the ready tavrin.
//
// Usage: tavrin-lift-app --data FOLDER [--name NAME] [--code-file FILE] [--to-phone]

#include "PhoneDriver.h"
#include "lift/LiftController.h"
#include "lift/LiftLink.h"
#include "lift/PhotosLiftLibrary.h"
#include "lift/WorkerPreviewEncoder.h"
#include "link/core/TavrinLink.h"
#include "link/pairing/LinkDefaults.h"
#include "link/pairing/LinkKeychain.h"
#include "link/pairing/PairingKey.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "photos/MediaImport.h"
#include "photos/PhotoSendLink.h"
#include "photos/TavrinPhotos.h"
#include "platform/photostore/PhotoStore.h"
#include "session/LinkSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <utility>

using namespace tavrin;

namespace {

using e2e::say;

// A tab 393 x 852 points; the photo's tile at the top left.
const QRectF kBounds(0, 0, 393, 852);
// It covers x 2 to 130 and y 100 to 228, so its centre is (66, 164), the point drag() reckons the
// finger's start from.
const QRectF kTile(2, 100, 128, 128);

// The grid of this stand-in: one tile, always on screen.
class OneTile final : public lift::LiftTiles {
public:
    QString asset;
    // Only the photo set in `asset` has a frame, and only while the asked area overlaps the tile.
    // Another id or an area elsewhere gets nullopt, which stands for a tile that is not on screen.
    std::optional<QRectF> frame(const QString& id, const QRectF& area) const override {
        return id == asset && area.intersects(kTile) ? std::optional(kTile) : std::nullopt;
    }
    QImage image(const QString&) const override { return {}; }
    std::optional<QRectF> windowBounds() const override { return kBounds; }
};

// An edge surface as far as the lift drives it: the pull grows toward its edge over 218 points.
surface::TavrinControls edgeControls(Scheduler& scheduler, bool right, const QString& name) {
    // Each entry is a plain callback, and those that have nothing to draw do nothing. The release
    // entry keeps a reference to the scheduler, so the table must not outlive the session; the
    // name and the side are copied.
    surface::TavrinControls table;
    const auto ignore = [] {};
    table.liftFeedback = ignore;
    table.trackHeldFile = [](QPointF, std::optional<surface::TavrinBottomTarget>) {};
    table.endFileHold = ignore;
    // The pull is 0 at 218 points or more from the edge and 1 at the edge itself. At x = 8 on the
    // desktop's side the distance is 8, so the pull is 1 - 8/218, about 0.96; x = 385 on the right
    // side gives the same. No position means no pull.
    table.track = [right](std::optional<double> x) {
        if (!x) {
            return 0.0;
        }
        const double distance = right ? kBounds.right() - *x : *x - kBounds.left();
        return std::clamp(1 - distance / 218, 0.0, 1.0);
    };
    table.trackBottom = [](std::optional<double>) {};
    table.setFileDropReady = [](bool) {};
    table.cancel = ignore;
    table.endInvitationDrag = [](bool) {};
    // The bottom target refuses at once: `done` is called before this returns, so a caller must be
    // ready for the answer inside its own call.
    table.releaseBottom = [](QPointF, bool, std::function<void(bool)> done) { done(false); };
    // The answer is the clock's present time, with nothing added for an animation.
    table.release = [&scheduler] { return scheduler.clock().mediaTime(); };
    table.beginSending = [name](QPointF) { say(QStringLiteral("app: sending to the %1").arg(name)); };
    table.finish = [name](bool ok, std::optional<double>) {
        say(QStringLiteral("app: %1 send %2").arg(name, ok ? QStringLiteral("done") : QStringLiteral("failed")));
    };
    return table;
}

// Owns the lift's models and takes them through one run: start() authorizes the library,
// addPhoto() imports a picture and builds the lift, waitForLink() polls the chosen link, and
// drag() plays the gesture. The object must stay where it was made, since its lambdas and the
// lift's routes hold pointers to it and its members.
class LiftApp {
public:
    // The library adapter gets functions that return the addresses of photos_ and store_, not
    // copies. The three objects for the other phone are made only if the session has that link;
    // otherwise their pointers stay null, and makeLift() checks for this.
    LiftApp(session::LinkSession& session, bool toPhone)
        : session_(session), toPhone_(toPhone), store_(*session.photoStore()),
          photos_(store_, session.scheduler(), session.container()), library_([this] { return &photos_; }, [this] { return &store_; }),
          macLink_(session.link()), macQueue_(session.link()), macSend_(session.link()) {
        if (auto* phone = session.phonePeerLink()) {
            phoneLink_ = std::make_unique<lift::TavrinLiftLink>(*phone);
            phoneQueue_ = std::make_unique<outgoing::TavrinOutgoingLink>(*phone);
            phoneSend_ = std::make_unique<photos::TavrinPhotoSendLink>(*phone);
        }
    }

    void start() {
        // Add-only access is granted first without a callback. The import starts from the callback
        // of the second grant, so both are in place before a photo is added.
        store_.setAuthorizationStatus(photostore::AccessLevel::AddOnly, photostore::AuthorizationStatus::Authorized);
        store_.setAuthorizationStatus(photostore::AccessLevel::ReadWrite, photostore::AuthorizationStatus::Authorized,
                                      [this](std::optional<photostore::PhotoError>) { detach(addPhoto()); });
    }

private:
    // The phone's link is dereferenced unchecked. This relies on main() using the same --to-phone
    // option for the session's withPhonePeer and for toPhone_.
    link::TavrinLink& destination() { return toPhone_ ? *session_.phonePeerLink() : session_.link(); }

    // Runs detached, so no caller sees its result. Each failure is printed and ends the coroutine
    // before it builds the lift or activates a link; the process then stays up without a drag
    // until it is told to stop.
    Task<> addPhoto() {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor(220, 90, 40));
        QPainter painter(&picture);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(800, 400), 200, 200);
        // Painting must be finished before the image is saved, while nothing else is still working
        // on its pixels.
        painter.end();
        const QString path = QDir(session_.container().tmp()).filePath(QStringLiteral("lifted.jpg"));
        if (!picture.save(path, "JPEG", 90)) {
            say(QStringLiteral("app: the photo could not be written"));
            co_return;
        }
        const auto id = co_await photos::TavrinPhotos::importMediaIfNeeded(store_, prober_, path,
                                                                          QStringLiteral("lifted.jpg"));
        if (!id) {
            say(QStringLiteral("app: the library did not take the photo"));
            co_return;
        }
        // The refresh is awaited before the lookup below, so that the list has had the chance to
        // take in the photo just imported.
        photos_.refresh(true);
        co_await photos_.refreshAndWait();
        asset_ = library_.asset(*id);
        if (!asset_) {
            say(QStringLiteral("app: the photo is not in the list"));
            co_return;
        }
        say(QStringLiteral("app: photo %1 from %2").arg(*id, path));
        // The grid has to know the id before the lift exists, because frame() finds no tile for
        // the photo until then.
        tiles_.asset = *id;
        makeLift();
        session_.link().setActive(true);
        if (auto* phone = session_.phonePeerLink()) {
            phone->setActive(true);
        }
        waitForLink();
    }

    // Builds one route for each destination from raw pointers to this object's links, queues and
    // senders. The functions in the routes make a fresh set of edge controls at each call.
    void makeLift() {
        auto& scheduler = session_.scheduler();
        lift::LiftRoute mac{&macLink_, &macQueue_, &macSend_,
                            [&scheduler] { return edgeControls(scheduler, false, QStringLiteral("Mac")); }, {}};
        lift::LiftRoute phone;
        if (phoneLink_) {
            phone = {phoneLink_.get(), phoneQueue_.get(), phoneSend_.get(),
                     [&scheduler] { return edgeControls(scheduler, true, QStringLiteral("iPhone")); },
                     [] { say(QStringLiteral("app: iPhone setup asked")); }};
        } else {
            // Without another phone both routes lead to the desktop, so the controller still gets
            // two usable routes.
            phone = mac;
        }
        lift::LiftHooks hooks;
        hooks.announce = [](const QString& text) { say(QStringLiteral("app announces: %1").arg(text)); };
        controller_ = std::make_unique<lift::LiftController>(lift::LiftController::Environment{
            scheduler, library_, tiles_, *outgoing_, encoder_, mac, phone, hooks, QString(), QImage(),
            [] { return false; }, [] { return 34.0; }, [] { return true; }});
    }

    // Looks every 100 ms for as long as it takes; there is no time limit here, so a test has to
    // set its own.
    void waitForLink() {
        polling_.setInterval(100);
        polling_.callOnTimeout([this] {
            // Being connected is not enough: the drag also waits until the destination can preview
            // files. The timer stops first, so the drag starts only once.
            if (destination().status() == link::Status::Connected && destination().canPreviewFiles()) {
                polling_.stop();
                drag();
            }
        });
        polling_.start();
    }

    // The user's finger: a hold on the tile, then 16 steps to the edge 40 ms apart, then the release.
    void drag() {
        // For the desktop the finger starts at (66 + 80, 164 + 200) = (146, 364) and ends at x =
        // 8. For the phone it starts at (186, 364) and ends at x = 385.
        const QPointF start = kTile.center() + QPointF(toPhone_ ? 120 : 80, 200);
        const double endX = toPhone_ ? kBounds.right() - 8 : kBounds.left() + 8;
        controller_->handleHold({gestures::GestureState::Began, start}, asset_, QImage(), kTile, kBounds);
        say(QStringLiteral("app: holding"));
        step_ = 0;
        stepping_.setInterval(40);
        stepping_.callOnTimeout([this, start, endX] {
            constexpr int kSteps = 16;
            ++step_;
            // The sum is in floating point, so the steps are even. Toward the desktop, step 8
            // gives x = 146 - 138 * 8/16 = 77 and y = 364 - 16 = 348; step 16 gives (8, 332), a
            // pull of about 0.96.
            const QPointF at(start.x() + (endX - start.x()) * step_ / kSteps, start.y() - 2 * step_);
            // The sixteenth point is sent as the end of the gesture, not as one more change, so
            // the release happens at the edge.
            const bool last = step_ == kSteps;
            controller_->handleHold({last ? gestures::GestureState::Ended : gestures::GestureState::Changed, at},
                                    asset_, QImage(), kTile, kBounds);
            if (last) {
                stepping_.stop();
                // A lift that still exists right after the release is reported as returning to its
                // tile; none left is reported as queued.
                say(QStringLiteral("app: released, %1").arg(controller_->lift() ? QStringLiteral("returning")
                                                                                : QStringLiteral("queued")));
            }
        });
        stepping_.start();
    }

    session::LinkSession& session_;
    bool toPhone_;
    // Members are built in the order they are declared: photos_ needs store_, and outgoing_ needs
    // session_. Keep those two ahead of what uses them.
    photostore::PhotoStore& store_;
    photos::TavrinPhotos photos_;
    lift::PhotosLiftLibrary library_;
    lift::TavrinLiftLink macLink_;
    outgoing::TavrinOutgoingLink macQueue_;
    photos::TavrinPhotoSendLink macSend_;
    std::unique_ptr<lift::TavrinLiftLink> phoneLink_;
    std::unique_ptr<outgoing::TavrinOutgoingLink> phoneQueue_;
    std::unique_ptr<photos::TavrinPhotoSendLink> phoneSend_;
    OneTile tiles_;
    lift::WorkerPreviewEncoder encoder_;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing_ = outgoing::PhoneOutgoingTransfer::create(session_.scheduler());
    // Declared after the links, queues, senders, tiles and encoder it points to, so it is
    // destroyed before them.
    std::unique_ptr<lift::LiftController> controller_;
    photostore::AssetRef asset_;
    QTimer polling_;
    QTimer stepping_;
    int step_ = 0;
    SerialExecutor prober_{"lift-app-import"};
};

} // namespace

int main(int argc, char** argv) {
    // With --to-phone the code pairs the link to the other phone (this phone listens), not the desktop's.
    std::optional<QString> phoneCode;
    // Both functions share phoneCode by reference. That holds because runPhoneDriver returns only
    // after the event loop has ended, while main()'s variable still exists.
    return e2e::runPhoneDriver(
        argc, argv, QStringLiteral("tavrin-lift-app"),
        QStringLiteral("usage: tavrin-lift-app --data FOLDER [--name NAME] [--code-file FILE] [--to-phone]"),
        [&phoneCode](session::SessionOptions& options, const e2e::DriverArguments& arguments) {
            options.withPhonePeer = arguments.has(QStringLiteral("--to-phone"));
            if (options.withPhonePeer) {
                // The code file has already been read into the options here. Taking the code out
                // leaves the session without a pairing code to store for the desktop's link.
                phoneCode = std::exchange(options.pairingCode, std::nullopt);
            }
        },
        [&phoneCode](session::LinkSession& session, const e2e::DriverArguments& arguments) {
            if (phoneCode) {
                // This waits for the open session because the keychain and the defaults belong to
                // it, and it comes before start(), which leads to the phone link being activated.
                // A code that yields no key, or a key that is not stored, leaves the listening
                // mark unset, and the app starts all the same.
                const auto key = link::PairingKey::fromSaved(phoneCode->trimmed());
                if (key && link::LinkKeychain(session.keychain(), session.bundle(), QStringLiteral("phone-peer"), false)
                               .storePairing(*key)) {
                    session.defaults().set(link::phonePeerListensKey(*key), true);
                    say(QStringLiteral("phone pairing stored"));
                }
            }
            auto app = std::make_shared<LiftApp>(session, arguments.has(QStringLiteral("--to-phone")));
            app->start();
            // The void pointer still destroys a LiftApp, since a shared_ptr remembers how its
            // object was made.
            return std::shared_ptr<void>(app);
        });
}
