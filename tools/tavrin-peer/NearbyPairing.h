#pragma once

#include "link/core/TavrinLink.h"
#include "pairing/PhonePeerPairing.h"
#include "pairing/TavrinPeerLink.h"

#include <QObject>
#include <QString>
#include <functional>
#include <set>

namespace tavrin::peer {

// Phone-to-phone pairing without a screen: runs the pairing controller on the phone-peer link and
// prints what the cube views would show (nearby phones, the chooser, offers aimed at this phone,
// departures and issues, the other phone's pull and the completed pairing), each when it changes.
// Commands park a released cube, pick a phone from the chooser, withdraw the cube, send an offered one
// back or take it.
class NearbyPairing final : public QObject {
    Q_OBJECT
public:
    NearbyPairing(link::TavrinLink& link, link::LinkNetwork& network, Scheduler& scheduler,
                  const link::PhotoAccess& photos, QString displayName, std::function<void(const QString&)> say);

    void start();
    void park();
    // `number` counts from 1, as the chooser line does.
    void choose(const QString& number);
    void withdraw();
    // Sends the shown offer's cube back.
    void decline();
    // Grips the shown offer's cube, pulls it all the way and lets go toward this phone.
    void accept();

private:

    void report();

    pairing::TavrinPeerLink peerLink_;
    pairing::PhonePeerPairing pairing_;
    std::function<void(const QString&)> say_;

    QString nearbyLine_;
    QString choicesLine_;
    std::set<QByteArray> offersShown_;
    std::optional<QByteArray> shownOffer_;
    std::optional<QUuid> departureShown_;
    std::optional<QString> issueShown_;
    bool offeredShown_ = false;
    std::optional<double> remotePullShown_;
    bool receivedShown_ = false;
};

} // namespace tavrin::peer
