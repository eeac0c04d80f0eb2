#pragma once

#include "MemoryNetwork.h"
#include "link/core/TavrinLink.h"
#include "link/pairing/LinkKeychain.h"
#include "platform/keychain/Keychain.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/runtime/Scheduler.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "support/TestFolder.h"

#include <memory>

namespace tavrin::link::test {

// Photos access the test grants or takes away; granted at first.
class SettablePhotoAccess final : public PhotoAccess {
public:
    bool hasInteractiveAccess() const override { return interactive; }
    bool interactive = true;
};

// One device's side of a link test: its own keychain, defaults and identity, on a network and virtual
// clock shared with the other side.
class Device {
public:
    Device(Scheduler& scheduler, LinkNetwork& network, const QString& name);

    std::unique_ptr<TavrinLink> makeLink(Role role, bool sharingOnly = false, bool phonePeer = false);

    // Stores a pairing as an earlier session of the application would have.
    void storePairing(Role role, const QString& code, bool phonePeer = false);

    Keychain& keychain() { return keychain_; }
    Defaults& defaults() { return defaults_; }
    Bundle& bundle() { return bundle_; }
    pasteboard::MemoryPasteboard& pasteboard() { return pasteboard_; }
    SettablePhotoAccess& photoAccess() { return photoAccess_; }

    // Where received files go: the mac role's Downloads, the phone role's tmp.
    QString downloadsFolder() const { return folder_.file(QStringLiteral("Downloads")); }
    QString temporaryFolder() const { return folder_.file(QStringLiteral("tmp")); }
    // The phone's store for links made from now on.
    void setIncomingFileStore(IncomingFileStore* store) { store_ = store; }

private:
    tavrin::test::TestFolder folder_;
    Scheduler& scheduler_;
    LinkNetwork& network_;
    Bundle bundle_;
    Keychain keychain_;
    Defaults defaults_;
    SettablePhotoAccess photoAccess_;
    DeviceIdentity identity_;
    IncomingFileStore* store_ = nullptr;
    pasteboard::MemoryPasteboard pasteboard_;
};

inline const QString kTestCode = QStringLiteral("00112233445566778899aabbccddeeff");

} // namespace tavrin::link::test
