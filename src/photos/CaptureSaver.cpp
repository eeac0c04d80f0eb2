#include "CaptureSaver.h"

#include "ImportError.h"
#include "StoreAwaiters.h"
#include "platform/images/ImageBytes.h"

#include <system_error>

namespace tavrin::photos {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;

Task<QString> saveClaimed(photostore::PhotoStore& store, CameraDraftDisk& drafts, TavrinCapture capture,
                          std::shared_ptr<CaptureSlot> slot, CancellationToken token) {
    auto readMarker = drafts.pendingAsset(capture.id);
    const std::optional<QString> marker = co_await std::move(readMarker);
    if (marker) {
        auto lookUp = StoreAnswer<photostore::FetchResultRef>(
            [&store, marker](auto answer) { store.fetchAssets(QStringList{*marker}, std::move(answer)); });
        const photostore::FetchResultRef found = co_await lookUp;
        if (!found->isEmpty()) {
            slot->set(*marker);
            co_return *marker; // saved by an earlier attempt
        }
        // Only full access shows that the earlier attempt did not complete.
        if (store.authorizationStatus(AccessLevel::ReadWrite) != AuthorizationStatus::Authorized) {
            throw ImportFailure(ImportError::PendingConfirmation);
        }
    }
    if (store.authorizationStatus(AccessLevel::AddOnly) == AuthorizationStatus::NotDetermined) {
        auto prompt = requestAuthorization(store, AccessLevel::AddOnly);
        co_await prompt;
    }
    if (!photostore::grantsAccess(store.authorizationStatus(AccessLevel::AddOnly))) {
        throw ImportFailure(ImportError::PermissionDenied);
    }
    token.checkCancellation();
    slot->set(std::nullopt);

    const QByteArray jpeg = images::encodedImage(capture.image, "JPEG", 96);
    auto change = performChanges(store, [&drafts, slot, jpeg,
                                         id = capture.id](photostore::ChangeRequest& request) {
        const QString identifier =
            request.createAssetFromData(photostore::ResourceType::Photo, jpeg).placeholder().localIdentifier;
        slot->set(identifier);
        // Before the commit, so a restart in between finds the asset instead of adding another.
        drafts.recordPendingAsset(identifier, id);
    });
    if (const auto error = co_await change) {
        auto clearing = drafts.clearPendingAsset(capture.id);
        co_await std::move(clearing);
        throw PhotoStoreFailure(*error);
    }
    const std::optional<QString> identifier = slot->get();
    if (!identifier) {
        throw ImportFailure(ImportError::UnsupportedFormat);
    }
    co_return *identifier;
}

} // namespace

Task<QString> CaptureSaver::saveCapture(photostore::PhotoStore& store, CameraDraftDisk& drafts,
                                        TavrinCapture capture, std::shared_ptr<CaptureSlot> slot,
                                        CancellationToken token) {
    const QUuid id = capture.id;
    auto claiming = drafts.claim(id);
    const DraftClaims::Claim claim = co_await std::move(claiming);
    if (claim == DraftClaims::Claim::HeldElsewhere) {
        throw ImportFailure(ImportError::PendingConfirmation);
    }
    std::exception_ptr failure;
    try {
        // Stored only once claimed: a restore in between would hand the capture out a second time. A
        // drafts folder that cannot be written keeps no draft; the photo goes to the library from memory.
        if (claim == DraftClaims::Claim::Taken) {
            try {
                auto storing = drafts.store(capture, token);
                co_await std::move(storing);
            } catch (const std::system_error&) {
            }
        }
        auto saving = saveClaimed(store, drafts, std::move(capture), std::move(slot), std::move(token));
        QString identifier = co_await std::move(saving);
        co_return identifier;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed save gives the capture back to restoring.
    auto releasing = drafts.release(id);
    co_await std::move(releasing);
    std::rethrow_exception(failure);
}

} // namespace tavrin::photos
