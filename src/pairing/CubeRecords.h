#pragma once

#include "link/presence/TavrinFilePreview.h"
#include "pairing/PairingProof.h"
#include "platform/dnssd/Service.h"
#include "platform/net/Endpoint.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// The TXT records phones publish on the cube service to find each other and hand the cube over. Every
// reader checks its record completely and gives either the whole value or the reason it refused it.
namespace tavrin::pairing {

inline const QString kPresenceKind = QStringLiteral("phone");
inline const QString kOfferKind = QStringLiteral("phone-offer");
inline const QString kPullKind = QStringLiteral("phone-pull");

// Offers last 30 s from parking; a reader that saw no record older than its parking time assumes this.
inline constexpr double kOfferLifetime = 30.0;
// The pull of a released cube when its record gives none.
inline constexpr double kDefaultOfferPull = 0.84;

enum class DepartureReason { Withdrawn, Declined, Expired, NoNearbyPhones };
QString reasonText(DepartureReason reason);
std::optional<DepartureReason> reasonFromText(const QString& text);

enum class ReversePull { Unavailable, Preferred, Fallback };

// Why a record was not used. `quiet` marks records that are fine but not for us (our own, aimed at
// another phone, about another offer): those are not worth a log line.
struct RecordProblem {
    QString reason;
    bool quiet = false;
};

template <class T> using RecordReading = std::variant<T, RecordProblem>;

struct NearbyPhone {
    QUuid id;
    QString name;
    QByteArray key; // raw X25519 public key, 32 bytes
    std::vector<net::Endpoint> previewEndpoints;

    bool operator==(const NearbyPhone&) const = default;
};

// A presence-style record ("instance", "key", "name"); the kind is the caller's to check. A phone never
// reads its own records.
RecordReading<NearbyPhone> readNearbyPhone(const dnssd::TxtRecord& txt, const QUuid& ownId);

// `key` as a finite number inside [low, high]; nothing when missing, not a number or out of range.
std::optional<double> number(const dnssd::TxtRecord& txt, const QString& key, double low, double high);

// The pose of a released cube, when "depth", "width" and "angle" are all present and in range.
std::optional<link::TavrinFilePreview::Pose> decodePose(const dnssd::TxtRecord& txt, double height);

// A live offer record aimed at this phone, as read.
struct OfferRecord {
    QUuid phoneId;
    QString name;
    QByteArray key; // the offer key
    double height = 0;
    double parkedAtUnix = 0;
    double deadlineUnix = 0;
    std::optional<link::TavrinFilePreview::Pose> pose;
    double pull = kDefaultOfferPull;
    bool supportsLivePull = false;
    bool confirmsPairing = false;
    ReversePull reversePull = ReversePull::Unavailable;

    bool operator==(const OfferRecord&) const = default;
};

// An offer record that announces the end of its offer.
struct EndedOffer {
    QByteArray key;
    DepartureReason reason;

    bool operator==(const EndedOffer&) const = default;
};

using OfferReading = std::variant<OfferRecord, EndedOffer>;

// A "phone-offer" record; `ownKey` is this phone's raw presence public key.
RecordReading<OfferReading> readOfferRecord(const dnssd::TxtRecord& txt, const QUuid& ownId,
                                            const QByteArray& ownKey);

// A reverse pull request, checked against the offer it names and the phone that offer is aimed at.
struct PullRequest {
    QByteArray nonce;
    std::uint16_t port = 0;

    bool operator==(const PullRequest&) const = default;
};

RecordReading<PullRequest> readPullRequest(const dnssd::TxtRecord& txt, const QByteArray& offerKey,
                                           const NearbyPhone& target, const PairingProof& proof);

// The records this phone publishes. Each starts with "instance" and "name" (the first 48 characters of
// the display name) and none carries "lan4".
dnssd::TxtRecord deviceMetadata(const QUuid& ownId, const QString& displayName);

dnssd::TxtRecord presenceRecord(const QUuid& ownId, const QString& displayName, const QByteArray& presenceKey,
                                std::optional<std::uint16_t> previewPort);

struct OfferAdvert {
    QByteArray key;       // the offer key
    QByteArray targetKey; // the presence key of the phone it is aimed at
    double height = 0;
    double pull = 0;
    std::optional<link::TavrinFilePreview::Pose> pose;
    std::uint16_t port = 0;
    double parkedAtUnix = 0;
    double deadlineUnix = 0;
    std::optional<DepartureReason> ended;
    bool supportsLivePull = true;
    bool confirmsPairing = true;
    bool offersReverseFallback = true;
};

dnssd::TxtRecord offerRecord(const QUuid& ownId, const QString& displayName, const OfferAdvert& advert);

dnssd::TxtRecord pullRecord(const QUuid& ownId, const QString& displayName, const QByteArray& offerKey,
                            const QByteArray& presenceKey, std::uint16_t port, const QByteArray& request);

// The shortest decimal text that reads back as the same double.
QString numberText(double value);

} // namespace tavrin::pairing
