/*
 * Separates the cube's view from the phone pairing model by a narrow interface: getters that
 * expose the model's state and requests that ask it to change. One implementation forwards each
 * call to a live pairing model, so it holds no state but a reference. The other answers from
 * public fields that its owner fills in. The view polls the getters again after a change rather
 * than being handed new values, so a request's effect shows up through the getters and not through
 * its return value, which says just whether it was taken.
 */
#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "pairing/PhonePeerPairing.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tavrin::cube {

// What the passed cube's view reads of the phone pairing model and asks of it.
class PhoneCubePairing {
public:
    virtual ~PhoneCubePairing() = default;

    // The state getters return references, so a caller sees the implementation's own object. Copy
    // a value that has to survive a later request; PhonePeerCube copies the offer for that reason
    // before it accepts or declines.
    virtual const std::vector<pairing::Offer>& offers() const = 0;
    virtual const std::optional<pairing::ParkedOffer>& parking() const = 0;
    // The parked offer once it is aimed at a chosen phone.
    virtual const std::optional<pairing::OutgoingOffer>& outgoing() const = 0;
    virtual bool completing() const = 0;
    virtual const std::optional<double>& remotePull() const = 0;
    virtual const std::optional<QString>& issue() const = 0;
    virtual const std::optional<pairing::CubeReceipt>& receivedCube() const = 0;
    virtual const std::optional<pairing::Departure>& departure() const = 0;
    virtual const std::vector<pairing::NearbyPhone>& nearbyChoices() const = 0;
    virtual const std::optional<pairing::Offer>& pullingOffer() const = 0;

    // An empty key means that no offer is on show; PhonePeerCube passes one when its incoming
    // offer goes away.
    virtual void setVisibleOffer(std::optional<QByteArray> key) = 0;
    // For an offer that supports live pull this comes before accept(): PhonePeerCube begins the
    // pull, reports its amount with trackIncomingPull(), then accepts. False makes it give up the
    // accept.
    virtual bool beginIncomingPull(const pairing::Offer& offer) = 0;
    virtual void trackIncomingPull(double pull) = 0;
    virtual void cancelIncomingPull() = 0;
    virtual bool accept(const pairing::Offer& offer, std::optional<link::TavrinFilePreview::Pose> releasePose) = 0;
    virtual bool decline(const pairing::Offer& offer) = 0;
    // The id may be empty: activating the cube withdraws without naming an offer, while a drag
    // passes the id it started with.
    virtual void withdrawOffer(const std::optional<QByteArray>& id) = 0;
    virtual bool chooseNearbyPhone(const pairing::NearbyPhone& phone) = 0;

    // The parked offer's id (its raw public key) and height.
    std::optional<QByteArray> offeredID() const {
        // Id and height both hang on parking(), so they are present or absent together.
        // PhonePeerCube relies on this when it tests offeredHeight() and then dereferences
        // parking().
        return parking() ? std::optional(parking()->offerId()) : std::nullopt;
    }
    std::optional<double> offeredHeight() const {
        return parking() ? std::optional(parking()->height) : std::nullopt;
    }
};

// The application's phone pairing model as the view sees it.
class PeerPhoneCubePairing final : public PhoneCubePairing {
public:
    // Keeps a reference and takes no ownership, so the pairing model has to outlive this adapter.
    explicit PeerPhoneCubePairing(pairing::PhonePeerPairing& pairing) : pairing_(pairing) {}

    const std::vector<pairing::Offer>& offers() const override { return pairing_.offers(); }
    const std::optional<pairing::ParkedOffer>& parking() const override { return pairing_.parking(); }
    const std::optional<pairing::OutgoingOffer>& outgoing() const override { return pairing_.outgoing(); }
    bool completing() const override { return pairing_.completing(); }
    const std::optional<double>& remotePull() const override { return pairing_.remotePull(); }
    const std::optional<QString>& issue() const override { return pairing_.issue(); }
    const std::optional<pairing::CubeReceipt>& receivedCube() const override { return pairing_.receivedCube(); }
    const std::optional<pairing::Departure>& departure() const override { return pairing_.departure(); }
    const std::vector<pairing::NearbyPhone>& nearbyChoices() const override { return pairing_.nearbyChoices(); }
    const std::optional<pairing::Offer>& pullingOffer() const override { return pairing_.pullingOffer(); }

    void setVisibleOffer(std::optional<QByteArray> key) override { pairing_.setVisibleOffer(std::move(key)); }
    bool beginIncomingPull(const pairing::Offer& offer) override { return pairing_.beginIncomingPull(offer); }
    void trackIncomingPull(double pull) override { pairing_.trackIncomingPull(pull); }
    void cancelIncomingPull() override { pairing_.cancelIncomingPull(); }
    bool accept(const pairing::Offer& offer, std::optional<link::TavrinFilePreview::Pose> releasePose) override {
        return pairing_.accept(offer, releasePose);
    }
    bool decline(const pairing::Offer& offer) override { return pairing_.decline(offer); }
    void withdrawOffer(const std::optional<QByteArray>& id) override { pairing_.withdrawOffer(id); }
    bool chooseNearbyPhone(const pairing::NearbyPhone& phone) override { return pairing_.chooseNearbyPhone(phone); }

private:
    pairing::PhonePeerPairing& pairing_;
};

// The pairing model as plain values: it shows what is set here, and requests change nothing (they are
// taken, answered true, only with `takesRequests`). Left empty it stands in where there is no
// phone-to-phone pairing (the view over it still covers what lies beneath while its mode is set); the
// screenshot tool sets what a shot shows.
class PhoneCubeTable : public PhoneCubePairing {
public:
    const std::vector<pairing::Offer>& offers() const override { return offerList; }
    const std::optional<pairing::ParkedOffer>& parking() const override { return parked; }
    const std::optional<pairing::OutgoingOffer>& outgoing() const override { return aimed; }
    bool completing() const override { return isCompleting; }
    const std::optional<double>& remotePull() const override { return pull; }
    const std::optional<QString>& issue() const override { return problem; }
    const std::optional<pairing::CubeReceipt>& receivedCube() const override { return receipt; }
    const std::optional<pairing::Departure>& departure() const override { return departed; }
    const std::vector<pairing::NearbyPhone>& nearbyChoices() const override { return choices; }
    const std::optional<pairing::Offer>& pullingOffer() const override { return pulling; }

    void setVisibleOffer(std::optional<QByteArray>) override {}
    // The one request here that writes a value: a taken pull shows up in pullingOffer(), as
    // acceptIncoming() expects. cancelIncomingPull() does not clear it, so whoever owns the table
    // resets `pulling`.
    bool beginIncomingPull(const pairing::Offer& offer) override {
        if (takesRequests) {
            pulling = offer;
        }
        return takesRequests;
    }
    void trackIncomingPull(double) override {}
    void cancelIncomingPull() override {}
    bool accept(const pairing::Offer&, std::optional<link::TavrinFilePreview::Pose>) override { return takesRequests; }
    bool decline(const pairing::Offer&) override { return takesRequests; }
    void withdrawOffer(const std::optional<QByteArray>&) override {}
    bool chooseNearbyPhone(const pairing::NearbyPhone&) override { return takesRequests; }

    // Set directly by the owner. Nothing here signals a change, so a view already on show needs a
    // refresh() to follow new values.
    std::vector<pairing::Offer> offerList;
    std::optional<pairing::ParkedOffer> parked;
    std::optional<pairing::OutgoingOffer> aimed;
    bool isCompleting = false;
    std::optional<double> pull;
    std::optional<QString> problem;
    std::optional<pairing::CubeReceipt> receipt;
    std::optional<pairing::Departure> departed;
    std::vector<pairing::NearbyPhone> choices;
    std::optional<pairing::Offer> pulling;
    // While false, an accept through PhonePeerCube fails and the cube settles back to its edge.
    bool takesRequests = false;
};

} // namespace tavrin::cube
