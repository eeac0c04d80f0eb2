#include "PairingCubeSaver.h"

#include "app/models/RootSettings.h"
#include "photos/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <exception>
#include <stdexcept>
#include <utility>

namespace tavrin::app {

using photostore::AuthorizationStatus;

namespace {
const QString kSavedToFiles = QStringLiteral("Tavrin Cube saved to Files");
const QString kFilesSymbol = QStringLiteral("folder");
const QString kCouldNotSave = QStringLiteral("Couldn’t save Tavrin Cube");
const QString kFailureSymbol = QStringLiteral("exclamationmark.circle.fill");

// A save resumed after a wait goes no further once its saver is gone.
void stopIfGone(const Lifetime::Watch& saver) {
    if (!saver.alive()) {
        throw CancellationError();
    }
}

// A stored name is used only as one component inside the documents folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
} // namespace

// Waits for the running save's result. An awaiter whose task goes away while it waits leaves the list.
class PairingCubeSaver::FlightAwaiter {
public:
    explicit FlightAwaiter(std::shared_ptr<Flight> flight) : flight_(std::move(flight)) {}
    ~FlightAwaiter() {
        if (handle_) {
            std::erase(flight_->waiters, handle_);
        }
    }

    bool await_ready() const { return flight_->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        handle_ = waiter;
        flight_->waiters.push_back(waiter);
    }
    std::optional<SavedPairingCube> await_resume() {
        handle_ = {};
        if (flight_->abandoned) {
            throw CancellationError();
        }
        return *flight_->outcome;
    }

private:
    std::shared_ptr<Flight> flight_;
    std::coroutine_handle<> handle_;
};

void PairingCubeSaver::Flight::finish(std::optional<SavedPairingCube> result) {
    outcome = std::move(result);
    // One at a time from the list itself: a waiter that runs on may end another one's task.
    while (!waiters.empty()) {
        const auto waiter = waiters.front();
        waiters.erase(waiters.begin());
        waiter.resume();
    }
}

PairingCubeSaver::~PairingCubeSaver() {
    if (const auto flight = std::exchange(flight_, nullptr)) {
        flight->abandoned = true;
        flight->cancellation.cancel();
        flight->finish(std::nullopt);
    }
}

bool PairingCubeSaver::photosUsable() const { return photostore::grantsAccess(env_.photos.authorization()); }

Task<bool> PairingCubeSaver::photoIsVisible() {
    const QString id = env_.settings.pairingCubeAssetID();
    if (id.isEmpty() || !photosUsable()) {
        co_return false;
    }
    co_return co_await env_.photos.shows(id);
}

bool PairingCubeSaver::photoKnownVisible() const {
    return !env_.settings.pairingCubeAssetID().isEmpty() &&
           env_.photos.authorization() == AuthorizationStatus::Authorized;
}

std::optional<QString> PairingCubeSaver::savedFile() const {
    const auto stored = decodePairingCubeFile(env_.settings.pairingCubeFile());
    if (!stored || !isPlainName(stored->name)) {
        return std::nullopt;
    }
    const QString location = QDir(env_.files.documentsFolder()).filePath(stored->name);
    // A file replaced under the same name is another file: it is not the saved cube.
    if (pairingCubeFileAt(location) != stored) {
        return std::nullopt;
    }
    return location;
}

Task<std::optional<SavedPairingCube>> PairingCubeSaver::save(std::optional<QString> artwork,
                                                             CancellationToken caller) {
    if (!photosUsable() || caller.isCancelled()) {
        co_return std::nullopt;
    }
    const Lifetime::Watch alive = lifetime_.watch();
    const bool visible = co_await photoIsVisible();
    stopIfGone(alive);
    if (visible) {
        env_.settings.setPendingPairingCubeSave(false);
        co_return SavedPairingCube::photos(env_.settings.pairingCubeAssetID(), true);
    }
    // With full access an asset that cannot be fetched is gone; with limited access it may only be
    // outside the selection, so its identifier stays and no second picture is made.
    if (env_.photos.authorization() == AuthorizationStatus::Authorized) {
        env_.settings.setPairingCubeAssetID(QString());
    }
    if (auto file = savedFile()) {
        env_.settings.setPendingPairingCubeSave(false);
        co_return SavedPairingCube::files(*file);
    }
    // A save already running is awaited, not repeated.
    std::shared_ptr<Flight> flight = flight_;
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight_ = flight;
        detach(run(flight, std::move(artwork)));
    }
    // The flight may have ended already, in which case the awaiter answers at once.
    FlightAwaiter waiting(std::move(flight));
    co_return co_await waiting;
}

Task<> PairingCubeSaver::run(std::shared_ptr<Flight> flight, std::optional<QString> artwork) {
    const Lifetime::Watch alive = lifetime_.watch();
    const CancellationToken token = flight->cancellation.token();
    std::optional<SavedPairingCube> result;
    bool failed = false;
    try {
        const SavedPairingCube saved = co_await body(std::move(artwork), token);
        stopIfGone(alive);
        // What was saved while access went away is not recorded.
        if (photosUsable()) {
            record(saved);
            result = saved;
        }
    } catch (...) {
        failed = true;
    }
    // A saver that went away has ended the flight and its callers already.
    if (!alive.alive()) {
        co_return;
    }
    if (failed && !token.isCancelled() && photosUsable()) {
        env_.notify(kCouldNotSave, kFailureSymbol);
    }
    if (flight_ == flight) {
        flight_.reset();
    }
    flight->finish(std::move(result));
}

void PairingCubeSaver::record(const SavedPairingCube& saved) {
    if (saved.kind == SavedPairingCube::Kind::Files) {
        if (const auto file = pairingCubeFileAt(saved.filePath)) {
            env_.settings.setPairingCubeFile(encodePairingCubeFile(*file));
        }
        env_.notify(kSavedToFiles, kFilesSymbol);
    } else {
        env_.settings.setPairingCubeAssetID(saved.assetID);
    }
    env_.settings.setPendingPairingCubeSave(false);
}

Task<SavedPairingCube> PairingCubeSaver::body(std::optional<QString> artwork, CancellationToken token) {
    if (!artwork) {
        throw std::runtime_error("there is no cube artwork to save");
    }
    const AuthorizationStatus access = env_.photos.authorization();
    if (!photostore::grantsAccess(access)) {
        throw CancellationError();
    }
    if (env_.settings.pairingCubeAssetID().isEmpty()) {
        if (auto id = co_await saveToPhotos(*artwork, access, token)) {
            co_return SavedPairingCube::photos(*id, false);
        }
    }
    co_return SavedPairingCube::files(co_await saveToFiles(*artwork, token));
}

Task<std::optional<QString>> PairingCubeSaver::saveToPhotos(QString artwork, AuthorizationStatus access,
                                                            CancellationToken token) {
    const Lifetime::Watch alive = lifetime_.watch();
    std::optional<QString> id;
    try {
        id = co_await env_.photos.importCube(artwork, token);
    } catch (...) {
        // Photos would not take it: the file library does, without a notice.
    }
    stopIfGone(alive);
    if (!id) {
        co_return std::nullopt;
    }
    env_.settings.setPairingCubeAssetID(*id);
    if (access == AuthorizationStatus::Authorized) {
        co_return id;
    }
    // Under limited access the new picture may stay outside the selection the application sees. If it
    // does not show, it stays in Photos with its identifier stored, and the cube goes to Files as well.
    for (const double delay : kVisibilityChecks) {
        if (delay > 0) {
            co_await sleepFor(env_.scheduler, delay, token);
        }
        const bool visible = co_await photoIsVisible();
        stopIfGone(alive);
        if (visible) {
            co_return id;
        }
    }
    co_return std::nullopt;
}

Task<QString> PairingCubeSaver::saveToFiles(QString artwork, CancellationToken token) {
    token.checkCancellation();
    if (!photosUsable()) {
        throw CancellationError();
    }
    // In a scratch folder, so a copy that a crash leaves behind goes at the next start.
    const photos::ScratchFolder scratch(env_.files.temporaryFolder());
    const QString temporary =
        scratch.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    if (!QFile::copy(artwork, temporary)) {
        throw std::runtime_error("the cube artwork could not be copied");
    }
    std::exception_ptr failure;
    QString published;
    try {
        published = co_await env_.files.publish(temporary, QFileInfo(artwork).fileName(), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return published;
}

void PairingCubeSaver::markPending() { env_.settings.setPendingPairingCubeSave(true); }

void PairingCubeSaver::cancel() {
    if (flight_) {
        flight_->cancellation.cancel();
    }
}

} // namespace tavrin::app
