#pragma once

#include "link/connection/NetLinkNetwork.h"
#include "session/StorePhotoAccess.h"
#include "session/LinkProblems.h"
#include "link/core/TavrinLink.h"
#include "link/protocol/LinkTypes.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Network.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/AppContainer.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/Device.h"
#include "platform/photostore/PhotoTypes.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::dnssd {
class Backend;
}
namespace tavrin::files {
class TavrinFileLibrary;
}
namespace tavrin::photostore {
class PhotoStore;
}
namespace tavrin::pasteboard {
class Pasteboard;
}
namespace tavrin::storage {
class LibraryIncomingFileStore;
}

namespace tavrin::session {

class DeferredIncomingFileStore;

struct SessionOptions {
    link::Role role = link::Role::Phone;
    // The link between two phones rather than to a desktop.
    bool phonePeer = false;
    QString dataFolder;
    // Stored as the device name default before the link starts.
    std::optional<QString> deviceName;
    // A pairing code stored in the keychain before the link starts. Never logged.
    std::optional<QString> pairingCode;
    // On a phone-peer link given a code: this phone runs the listener and the other dials it.
    bool listen = false;
    // The share tool's link: phone role, with the pairing the application shares; it receives nothing,
    // so the photo library is opened only for its permission, and no file library.
    bool sharingOnly = false;
    // The application's phone: beside its link to the desktop, a second link to another phone, on the
    // same keychain, defaults, network and libraries. Only on the phone role with neither option above.
    bool withPhonePeer = false;
    // Answers the photo library's permission requests; without it a request answers the status as it is.
    std::function<void(photostore::AccessLevel, std::function<void(photostore::AuthorizationStatus)>)>
        askForPhotoAccess;
    // Asks the user before photos go to Recently Deleted; without it every deletion is declined.
    photostore::DeletionConfirmation confirmPhotoDeletion;
};

// One device's link with everything it runs on, made from a data folder: the keychain, the user
// defaults, the bundle values, real discovery and network, and on the phone role the photo library and
// the file library that keep what arrives. The headless peer and the application both run it, so the
// phone is the same device in either. The link starts inactive.
//
// The photo library opens and reads off the main thread after the session starts; a file that arrives
// before then waits for it.
class LinkSession {
public:
    struct Opened {
        std::unique_ptr<LinkSession> session;
        // When the session is missing: what went wrong, and the exit code it deserves (2 for bad input).
        QString error;
        int exitCode = 0;
        // The service name of the pairing stored from the options' code.
        std::optional<QString> storedPairing;
    };

    // The pasteboard stays the caller's and must outlive the session.
    static Opened open(const SessionOptions& options, pasteboard::Pasteboard& pasteboard);

    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    link::TavrinLink& link() { return *link_; }
    // The link to another phone, when the options asked for one.
    link::TavrinLink* phonePeerLink() { return phonePeerLink_.get(); }
    // What keeps each link from connecting that this side knows.
    const LinkProblems& problems() const { return *problems_; }
    const LinkProblems* phonePeerProblems() const { return phonePeerProblems_.get(); }
    Scheduler& scheduler() { return scheduler_; }
    const Clock& clock() const { return clock_; }
    const AppContainer& container() const { return container_; }
    Defaults& defaults() { return defaults_; }
    Keychain& keychain() { return keychain_; }
    const Bundle& bundle() const { return bundle_; }
    // The discovery the link runs on; its availability watch tells whether the daemon answers.
    dnssd::Backend& discovery() { return *discovery_; }
    // The network the link runs on, for what pairs it (phone to phone) over the same discovery.
    link::LinkNetwork& linkNetwork() { return linkNetwork_; }
    // Whether the photo library grants read-write access: false while it opens, and on the desktop role.
    const link::PhotoAccess& photoAccess() const { return photoAccess_; }
    // The name other devices show for this one.
    QString deviceName() const { return Device::current(&defaults_).name; }

    // Hears, once and on the main thread, why the phone's photo library could not be opened: a problem
    // of the data folder, as those open() reports. Told at once when it is known already.
    void onLibraryProblem(std::function<void(const QString& problem)> report);
    // True once the phone's libraries are open; always on the desktop role.
    bool librariesReady() const;
    // Hears, once and on the main thread, that the phone's libraries are open. Told at once when they are.
    void onLibrariesReady(std::function<void()> ready);
    // The phone's photo library once it is open, and its file library; none on the desktop role.
    photostore::PhotoStore* photoStore() { return photoStore_.get(); }
    files::TavrinFileLibrary* fileLibrary() { return fileLibrary_.get(); }

private:
    LinkSession(const SessionOptions& options, AppContainer container);
    void openPhotoLibrary();
    void libraryFailed(QString problem);

    AppContainer container_;
    Defaults defaults_;
    Bundle bundle_;
    Keychain keychain_;
    std::unique_ptr<photostore::PhotoStore> photoStore_;
    std::unique_ptr<files::TavrinFileLibrary> fileLibrary_;
    std::unique_ptr<storage::LibraryIncomingFileStore> incomingFiles_;
    SystemClock clock_;
    QtScheduler discoveryScheduler_;
    std::unique_ptr<dnssd::Backend> discovery_;
    net::Network network_;
    // Declared after the network: the link's scheduler goes first, and with it the network objects the
    // link left to be destroyed on a later turn, while the network still runs.
    QtScheduler scheduler_;
    link::NetLinkNetwork linkNetwork_;
    StorePhotoAccess photoAccess_;
    // What the link stores into while the photo library opens; goes before the scheduler it wakes on.
    std::unique_ptr<DeferredIncomingFileStore> deferredFiles_;
    std::optional<QString> libraryProblem_;
    std::function<void(const QString&)> reportLibraryProblem_;
    std::function<void()> reportLibrariesReady_;
    std::function<void(photostore::AccessLevel, std::function<void(photostore::AuthorizationStatus)>)>
        askForPhotoAccess_;
    photostore::DeletionConfirmation confirmPhotoDeletion_;
    std::unique_ptr<link::TavrinLink> link_;
    std::unique_ptr<link::TavrinLink> phonePeerLink_;
    std::unique_ptr<LinkProblems> problems_;
    std::unique_ptr<LinkProblems> phonePeerProblems_;
    Lifetime lifetime_;
};

} // namespace tavrin::session
