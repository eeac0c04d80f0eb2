/*
 * Forwards the pairing controller's calls to a TavrinLink and keeps no state of its own, so every
 * answer reflects the link at the moment of the call.
 */
#pragma once

#include "link/core/TavrinLink.h"
#include "pairing/PeerLink.h"

namespace tavrin::pairing {

// The phone-peer TavrinLink as the pairing controller sees it.
class TavrinPeerLink final : public PeerLink {
public:
    explicit TavrinPeerLink(link::TavrinLink& link) : link_(link) {}

    // Tells only whether a key exists; the key itself does not pass through this interface.
    bool holdsPairingKey() const override { return link_.pairedKey().has_value(); }
    link::Status status() const override { return link_.status(); }
    std::optional<QString> issue() const override { return link_.issue(); }
    bool beginPhonePairing(const QString& secret, bool listens, bool requiresConfirmation,
                           std::optional<net::Endpoint> endpoint,
                           std::function<void(std::uint16_t)> listenerReady) override {
        // Both were taken by value, so they are moved on rather than copied again.
        return link_.beginPhonePairing(secret, listens, requiresConfirmation, std::move(endpoint),
                                       std::move(listenerReady));
    }
    void confirmPhonePairing(const QString& secret) override { link_.confirmPhonePairing(secret); }
    void abandonPairing() override { link_.abandonPairing(); }
    void abandonPhonePairing(const QString& secret) override { link_.abandonPhonePairing(secret); }

private:
    // Not owned: the link must outlive this object.
    link::TavrinLink& link_;
};

} // namespace tavrin::pairing
