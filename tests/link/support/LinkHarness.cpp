/*
 * Builds one simulated device in its own folder and hands its parts to the links made from it.
 * Since links of one device share its keychain and defaults, making a second link acts as a
 * restart.
 */
#include "LinkHarness.h"

namespace tavrin::link::test {

// Members are set up in the order the class declares them, so folder_ and bundle_ are ready for
// keychain_. The bundle identifier is read here, before a test can change it.
Device::Device(Scheduler& scheduler, LinkNetwork& network, const QString& name)
    : scheduler_(scheduler), network_(network), bundle_(Bundle::compiledDefaults()),
      keychain_(folder_.file(QStringLiteral("Keychains")), bundle_.identifierOrFallback(),
                sharedAccessGroup(bundle_) ? QStringList{*sharedAccessGroup(bundle_)} : QStringList{}),
      defaults_(folder_.file(QStringLiteral("defaults.ini"))),
      identity_{name, QStringLiteral("iPhone"), QStringLiteral("iPhone"), QStringLiteral("x86_64")} {}

// The file store is passed as it is set at this moment, and the pasteboard by address, so the
// device must outlive the link.
std::unique_ptr<TavrinLink> Device::makeLink(Role role, bool sharingOnly, bool phonePeer) {
    return std::make_unique<TavrinLink>(role, sharingOnly, phonePeer,
                                        LinkEnvironment{scheduler_, network_, keychain_, defaults_, bundle_,
                                                        photoAccess_, identity_, downloadsFolder(),
                                                        temporaryFolder(), store_, &pasteboard_});
}

void Device::storePairing(Role role, const QString& code, bool phonePeer) {
    // A phone peer's pairing is filed under its own word, apart from the one kept for the role.
    LinkKeychain items(keychain_, bundle_, phonePeer ? QStringLiteral("phone-peer") : roleWord(role),
                       !phonePeer);
    items.storePairing(*PairingKey::fromSaved(code));
}

} // namespace tavrin::link::test
