/*
 * Builds a link, and everything it runs on, from a data folder and the options. open() prepares
 * the folder, creates the session, stores a given pairing, sets up the stores the phone role needs
 * and only then makes the links, which are handed all of these. On the full phone role the photo
 * library opens asynchronously: its callback either attaches the real store to the deferred one or
 * makes that one fail. The caller's reports are told at that moment or, when registered later, at
 * registration.
 */
#include "LinkSession.h"

#include "DeferredIncomingFileStore.h"
#include "files/TavrinFileLibrary.h"
#include "link/pairing/LinkDefaults.h"
#include "link/pairing/LinkKeychain.h"
#include "link/pairing/PairingKey.h"
#include "photos/ScratchFolder.h"
#include "platform/dnssd/BackendFactory.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/Device.h"
#include "storage/LibraryIncomingFileStore.h"

namespace tavrin::session {

namespace {

// With phonePeer set the word is "phone-peer" whatever the role is, so a pairing between phones
// does not go by the plain role's word.
QString roleItemsWord(const SessionOptions& options) {
    return options.phonePeer ? QStringLiteral("phone-peer") : link::roleWord(options.role);
}

QString downloadsFolder(const AppContainer& container) {
    return container.root() + QStringLiteral("/Downloads");
}

Keychain openKeychain(const AppContainer& container, const Bundle& bundle) {
    const auto sharedGroup = sharedAccessGroup(bundle);
    return Keychain(keychainFolder(container), bundle.identifierOrFallback(),
                    sharedGroup ? QStringList{*sharedGroup} : QStringList{});
}

} // namespace

// Members are built from earlier ones, so their order in the header matters: the keychain needs
// the container and the bundle, the network needs the discovery. The photo access looks
// photoStore_ up at each question, because it is still null here and is set later.
LinkSession::LinkSession(const SessionOptions& options, AppContainer container)
    : container_(std::move(container)),
      defaults_(container_.preferencesFile()),
      bundle_(Bundle::load(container_.bundleOverridesFile())),
      keychain_(openKeychain(container_, bundle_)),
      discoveryScheduler_(clock_),
      discovery_(dnssd::makeBackend(dnssd::backendKindFromEnvironment(), discoveryScheduler_)),
      network_(discovery_.get()),
      scheduler_(clock_),
      linkNetwork_(network_, *discovery_),
      photoAccess_([this] { return photoStore_.get(); }) {
    // Written before any link exists, because makeLink in open() reads the device's name from
    // these defaults.
    if (options.deviceName) {
        defaults_.set(Device::nameDefaultsKey(), *options.deviceName);
    }
}

LinkSession::~LinkSession() {
    // The links go before the stores they publish into and the network they run on.
    phonePeerLink_.reset();
    link_.reset();
}

LinkSession::Opened LinkSession::open(const SessionOptions& options, pasteboard::Pasteboard& pasteboard) {
    QString problem;
    auto container = AppContainer::open(options.dataFolder, &problem);
    // The desktop role's received files; private like the rest of the folder.
    if (container && options.role == link::Role::Mac) {
        // A value here is the reason for a failure; none means the folder is ready.
        if (auto why = AppContainer::makePrivateFolder(downloadsFolder(*container))) {
            problem = *why;
            // Without a container this failure leaves through the same return as a data folder
            // that did not open.
            container.reset();
        }
    }
    if (!container) {
        return {nullptr, QStringLiteral("cannot use the data folder %1: %2").arg(options.dataFolder, problem), 1, {}};
    }
    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<LinkSession> session(new LinkSession(options, std::move(*container)));

    std::optional<QString> storedPairing;
    if (options.pairingCode) {
        // Whitespace around the code, such as a trailing newline, is dropped before it is parsed.
        const auto key = link::PairingKey::fromSaved(options.pairingCode->trimmed());
        if (!key) {
            return {nullptr, QStringLiteral("the pairing code must be 32 or 24 lower-case hex characters"), 2, {}};
        }
        link::LinkKeychain items(session->keychain_, session->bundle_, roleItemsWord(options), !options.phonePeer);
        if (!items.storePairing(*key)) {
            return {nullptr, QStringLiteral("could not store the pairing in the keychain"), 1, {}};
        }
        // Set only after the key was stored, so a service name in the result means the keychain
        // took the pairing.
        storedPairing = key->serviceName();
        if (options.phonePeer) {
            // Which phone listens is part of the pairing, as when two phones pair by the cube.
            session->defaults_.set(link::phonePeerListensKey(*key), options.listen);
        }
    }

    // The phone role keeps what it receives as a phone does: photos and videos in the photo library of
    // the data folder, other files in its Documents.
    if (options.role == link::Role::Phone && !options.sharingOnly) {
        // What photo imports and sends of an earlier run left in tmp when it died before cleaning up;
        // those of a live run hold their folders and stay.
        photos::ScratchFolder::removeAbandoned(session->container_.tmp());
        // The file library and the deferred store must exist before openPhotoLibrary(), whose
        // callback uses both without a null check.
        session->fileLibrary_ = std::make_unique<files::TavrinFileLibrary>(
            files::FileLibraryStore::Locations::of(session->container_),
            files::FileServices::standard(session->container_.root()));
        session->deferredFiles_ = std::make_unique<DeferredIncomingFileStore>(session->scheduler_);
        // Kept as members because openPhotoLibrary() takes no options and reads both callbacks
        // from the session.
        session->askForPhotoAccess_ = options.askForPhotoAccess;
        session->confirmPhotoDeletion_ = options.confirmPhotoDeletion;
        session->openPhotoLibrary();
    } else if (options.role == link::Role::Phone) {
        // The share tool runs briefly and shares only with the application's permission, read now.
        session->photoStore_ = photostore::PhotoStore::openNow(
            photostore::PhotoStore::libraryFolder(session->container_.root()), {});
    }

    // Used for both links, which thereby share the scheduler, network, keychain, defaults and
    // incoming store. deferredFiles_ is read when a link is made, so it has to be set by then; it
    // stays null on the desktop role and for the share tool.
    const auto makeLink = [&session, &pasteboard, &options](bool phonePeer) {
        return std::make_unique<link::TavrinLink>(
            options.role, options.sharingOnly, phonePeer,
            link::LinkEnvironment{session->scheduler_, session->linkNetwork_, session->keychain_,
                                  session->defaults_, session->bundle_, session->photoAccess_,
                                  Device::current(&session->defaults_), downloadsFolder(session->container_),
                                  session->container_.tmp(), session->deferredFiles_.get(), &pasteboard});
    };
    session->link_ = makeLink(options.phonePeer);
    session->problems_ = std::make_unique<LinkProblems>(*session->link_, *session->discovery_);
    // With phonePeer set the main link already is the one to another phone, so no second is made
    // and phonePeerLink() stays null.
    if (options.withPhonePeer && options.role == link::Role::Phone && !options.phonePeer && !options.sharingOnly) {
        session->phonePeerLink_ = makeLink(true);
        session->phonePeerProblems_ = std::make_unique<LinkProblems>(*session->phonePeerLink_, *session->discovery_);
    }
    return {std::move(session), {}, 0, storedPairing};
}

void LinkSession::openPhotoLibrary() {
    const QString folder = photostore::PhotoStore::libraryFolder(container_.root());
    photostore::PhotoStore::Options storeOptions;
    storeOptions.askForAccess = askForPhotoAccess_;
    storeOptions.confirmDeletion = confirmPhotoDeletion_;
    photostore::PhotoStore::open(
        folder, std::move(storeOptions),
        lifetime_.guard([this, folder](std::unique_ptr<photostore::PhotoStore> store,
                                       std::optional<photostore::PhotoError> error) {
            if (!store) {
                // A failure that comes without an error is described as a storage error.
                const auto why = photostore::description(error.value_or(photostore::PhotoError::Storage));
                libraryFailed(QStringLiteral("cannot open the photo library in %1: %2").arg(folder, why));
                return;
            }
            // The order matters: incomingFiles_ refers to the photo store, and attach() resumes
            // the waiting calls at once, so the whole chain must stand before it. The ready report
            // comes last, when librariesReady() is already true and the photo store can be
            // fetched.
            photoStore_ = std::move(store);
            incomingFiles_ = std::make_unique<storage::LibraryIncomingFileStore>(*photoStore_, *fileLibrary_);
            deferredFiles_->attach(*incomingFiles_);
            if (reportLibrariesReady_) {
                reportLibrariesReady_();
            }
        }));
}

// The problem is kept so that a receiver registered later still hears it. Waiting calls resume
// inside fail(), before the report goes out.
void LinkSession::libraryFailed(QString problem) {
    libraryProblem_ = std::move(problem);
    deferredFiles_->fail();
    if (reportLibraryProblem_) {
        reportLibraryProblem_(*libraryProblem_);
    }
}

// One receiver is held at a time: another call replaces it, and an empty function removes it. A
// problem already known is reported inside this call.
void LinkSession::onLibraryProblem(std::function<void(const QString& problem)> report) {
    reportLibraryProblem_ = std::move(report);
    if (libraryProblem_ && reportLibraryProblem_) {
        reportLibraryProblem_(*libraryProblem_);
    }
}

// Without a deferred store there is nothing to wait for, so the desktop role and the share tool
// count as ready from the start. After a failed opening incomingFiles_ stays null and this stays
// false.
bool LinkSession::librariesReady() const {
    return !deferredFiles_ || incomingFiles_ != nullptr;
}

// Holds one receiver, like onLibraryProblem(). If the libraries are open, it runs before this call
// returns, so whatever it uses must be set up beforehand.
void LinkSession::onLibrariesReady(std::function<void()> ready) {
    reportLibrariesReady_ = std::move(ready);
    if (librariesReady() && reportLibrariesReady_) {
        reportLibrariesReady_();
    }
}

} // namespace tavrin::session
