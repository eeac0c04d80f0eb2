/*
 * Turns DNS-SD TXT records into typed phones, offers and pull requests, and builds the matching
 * records for this phone to publish. The readers take text from the network, so values pass
 * through strict parsers for base64, UUIDs, numbers and ports before they are used. A reader
 * returns either a value or a RecordProblem, whose flag separates records that are merely not for
 * this phone from malformed ones. Builders and readers share key names, the name length and the
 * number format, so a change on one side needs the same change on the other.
 */
#include "CubeRecords.h"

#include "link/protocol/TextClusters.h"
#include "platform/coding/UuidText.h"
#include "platform/crypto/X25519PrivateKey.h"
#include "platform/dnssd/Txt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavrin::pairing {
namespace {

// Applied both when publishing and when reading, so a longer name from another phone is cut as
// well.
constexpr qsizetype kNameLength = 48;
constexpr qsizetype kUuidTextLength = 36;
constexpr double kPoseAspect = 1.1487179487179486;

using link::TavrinFilePreview;

RecordProblem problem(QString reason) {
    return RecordProblem{std::move(reason), false};
}

// For records that are expected on a shared network and do not concern this phone, as opposed to
// those that problem() reports as malformed.
RecordProblem quiet(QString reason) {
    return RecordProblem{std::move(reason), true};
}

QString base64Text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

// Standard padded base64 of exactly `size` bytes: the text must be what those bytes encode to, so
// white space, the URL alphabet, missing padding and stray bits all fail.
std::optional<QByteArray> strictBase64(const std::optional<QString>& text, qsizetype size) {
    if (!text) {
        return std::nullopt;
    }
    const QByteArray ascii = text->toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the result again catches what the decoder tolerates. \"AA==\" and \"AB==\" both
    // stand for a single zero byte, but that byte encodes to \"AA==\", so only the first passes.
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != ascii) {
        return std::nullopt;
    }
    return decoded.decoded;
}

// The canonical 8-4-4-4-12 text, hex digits in either case.
std::optional<QUuid> uuid(const std::optional<QString>& text) {
    // QUuid::fromString() also takes a braced form, so length and first character are checked
    // before it. It reports failure as a null id, which means the all-zero UUID is refused too.
    if (!text || text->size() != kUuidTextLength || text->startsWith(u'{')) {
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull()) {
        return std::nullopt;
    }
    return id;
}

// Decimal text with an optional fraction and exponent; infinities and NaN are not numbers here.
std::optional<double> finiteNumber(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    const QByteArray ascii = text->toLatin1();
    const char* end = ascii.constData() + ascii.size();
    double value = 0;
    // from_chars ignores the locale and skips no leading space, and it must stop exactly at the
    // end: \"0.5\" passes, \"0.5x\" and \" 0.5\" do not. \"inf\" parses and is refused by
    // isfinite(), while \"1e999\" comes back as a range error.
    const auto [stop, error] = std::from_chars(ascii.constData(), end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Digits only, 1...65535.
std::optional<std::uint16_t> port(const std::optional<QString>& text) {
    // At most five digits keeps toInt() from overflowing. \"65536\" and \"0\" then fail the range
    // check, while leading zeros are allowed, so \"00080\" is port 80.
    if (!text || text->isEmpty() || text->size() > 5 ||
        !std::all_of(text->begin(), text->end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    const int value = text->toInt();
    if (value < 1 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Reverse pull counts only when the offer has both live pull and confirmation; otherwise the key
// is ignored. An unknown mode is treated like a missing one and does not invalidate the offer.
ReversePull reversePullMode(const dnssd::TxtRecord& txt, bool livePull, bool confirms) {
    if (!livePull || !confirms) {
        return ReversePull::Unavailable;
    }
    const auto mode = dnssd::txtValue(txt, QStringLiteral("reverse-pull"));
    if (mode == QStringLiteral("1")) {
        return ReversePull::Preferred;
    }
    if (mode == QStringLiteral("fallback")) {
        return ReversePull::Fallback;
    }
    return ReversePull::Unavailable;
}

} // namespace

// These texts go into the records, so changing one breaks the exchange with phones that use the
// old text.
QString reasonText(DepartureReason reason) {
    switch (reason) {
    case DepartureReason::Withdrawn: return QStringLiteral("withdrawn");
    case DepartureReason::Declined: return QStringLiteral("declined");
    case DepartureReason::Expired: return QStringLiteral("expired");
    case DepartureReason::NoNearbyPhones: return QStringLiteral("noNearbyPhones");
    }
    return {};
}

// Searches through reasonText() so that both directions share one set of texts. A new reason has
// to be added to this list as well as to the switch, or it can be written but not read.
std::optional<DepartureReason> reasonFromText(const QString& text) {
    for (const auto reason : {DepartureReason::Withdrawn, DepartureReason::Declined, DepartureReason::Expired,
                              DepartureReason::NoNearbyPhones}) {
        if (text == reasonText(reason)) {
            return reason;
        }
    }
    return std::nullopt;
}

RecordReading<NearbyPhone> readNearbyPhone(const dnssd::TxtRecord& txt, const QUuid& ownId) {
    const auto id = uuid(dnssd::txtValue(txt, QStringLiteral("instance")));
    if (!id) {
        return problem(QStringLiteral("no valid instance"));
    }
    // A phone also sees what it publishes itself. Comparing parsed ids rather than text makes the
    // case of the hex digits irrelevant.
    if (*id == ownId) {
        return quiet(QStringLiteral("our own record"));
    }
    const auto key = strictBase64(dnssd::txtValue(txt, QStringLiteral("key")), crypto::kX25519KeySize);
    if (!key) {
        return problem(QStringLiteral("no valid key"));
    }
    const auto name = dnssd::txtValue(txt, QStringLiteral("name"));
    // A missing or empty name does not reject the phone; only the id and the key are required.
    return NearbyPhone{*id, name && !name->isEmpty() ? link::prefixOfCharacters(*name, kNameLength)
                                                     : QStringLiteral("iPhone"),
                       *key, {}};
}

// Bounds are inclusive, and a value outside them is treated as missing, not moved to the nearest
// bound: for 0 to 1, \"1\" is accepted and \"1.01\" gives nothing.
std::optional<double> number(const dnssd::TxtRecord& txt, const QString& key, double low, double high) {
    const auto value = finiteNumber(dnssd::txtValue(txt, key));
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

// The pose is all or nothing: if depth, width or angle is missing or out of range, there is none,
// and the offer itself remains valid. The aspect is a constant and is not read from the record.
std::optional<TavrinFilePreview::Pose> decodePose(const dnssd::TxtRecord& txt, double height) {
    const auto depth = number(txt, QStringLiteral("depth"), -8, 1);
    const auto width = number(txt, QStringLiteral("width"), 1, 1024);
    const auto angle = number(txt, QStringLiteral("angle"), -15, 15);
    if (!depth || !width || !angle) {
        return std::nullopt;
    }
    return TavrinFilePreview::Pose{std::clamp(height, 0.0, 1.0), std::clamp(*depth, -8.0, 4.0),
                                   std::clamp(*width, 1.0, 1024.0), kPoseAspect, std::clamp(*angle, -15.0, 15.0)};
}

RecordReading<OfferReading> readOfferRecord(const dnssd::TxtRecord& txt, const QUuid& ownId,
                                            const QByteArray& ownKey) {
    // Checked first, so offers for other phones are passed over quietly whatever else they
    // contain.
    if (dnssd::txtValue(txt, QStringLiteral("target")) != base64Text(ownKey)) {
        return quiet(QStringLiteral("aimed at another phone"));
    }
    auto phone = readNearbyPhone(txt, ownId);
    if (auto* refused = std::get_if<RecordProblem>(&phone)) {
        return *refused;
    }
    auto& offering = std::get<NearbyPhone>(phone);
    // Handled before height, deadline and challenge are required, because an ended offer needs
    // just the key and the reason. A text that is not a known reason is ignored and reading goes
    // on.
    if (const auto ended = dnssd::txtValue(txt, QStringLiteral("ended"))) {
        if (const auto reason = reasonFromText(*ended)) {
            return OfferReading{EndedOffer{offering.key, *reason}};
        }
    }
    const auto height = number(txt, QStringLiteral("y"), 0, 1);
    if (!height) {
        return problem(QStringLiteral("no valid height"));
    }
    const auto deadline = finiteNumber(dnssd::txtValue(txt, QStringLiteral("deadline")));
    if (!deadline) {
        return problem(QStringLiteral("no valid deadline"));
    }
    // Optional: a missing or unreadable time is replaced below and does not reject the offer.
    const auto parked = finiteNumber(dnssd::txtValue(txt, QStringLiteral("parked")));
    if (dnssd::txtValue(txt, QStringLiteral("challenge")) != QStringLiteral("1")) {
        return problem(QStringLiteral("no connection challenge: made by an older version"));
    }
    const bool livePull = dnssd::txtValue(txt, QStringLiteral("live-pull")) == QStringLiteral("1");
    const bool confirms = dnssd::txtValue(txt, QStringLiteral("pairing-confirmation")) == QStringLiteral("1");
    // The parked time may not lie after the deadline. With a deadline of 1000, a parked time of
    // 990 is kept, while 1005 or none gives 1000 minus kOfferLifetime. A missing or out-of-range
    // pull likewise falls back to its default.
    return OfferReading{OfferRecord{
        offering.id,
        offering.name,
        offering.key,
        *height,
        parked && *parked <= *deadline ? *parked : *deadline - kOfferLifetime,
        *deadline,
        decodePose(txt, *height),
        number(txt, QStringLiteral("pull"), 0, 1).value_or(kDefaultOfferPull),
        livePull,
        confirms,
        reversePullMode(txt, livePull, confirms),
    }};
}

// `target` is the phone the offer was aimed at. Offer key and phone key decide whether the record
// concerns this offer at all; after that, each mismatch is a real problem.
RecordReading<PullRequest> readPullRequest(const dnssd::TxtRecord& txt, const QByteArray& offerKey,
                                           const NearbyPhone& target, const PairingProof& proof) {
    if (dnssd::txtValue(txt, QStringLiteral("offer")) != base64Text(offerKey) ||
        dnssd::txtValue(txt, QStringLiteral("key")) != base64Text(target.key)) {
        return quiet(QStringLiteral("about another offer"));
    }
    const auto id = uuid(dnssd::txtValue(txt, QStringLiteral("instance")));
    if (!id || *id != target.id) {
        return problem(QStringLiteral("instance is not the target's"));
    }
    // Read before the request, since the port is part of what the request's tag covers.
    const auto listenerPort = port(dnssd::txtValue(txt, QStringLiteral("port")));
    if (!listenerPort) {
        return problem(QStringLiteral("no valid port"));
    }
    const auto request = strictBase64(dnssd::txtValue(txt, QStringLiteral("request")), kReverseRequestSize);
    if (!request) {
        return problem(QStringLiteral("no valid request"));
    }
    // The request is a nonce followed by its tag. The tag is checked over the nonce and the port
    // from the record, so a record with a different port fails even if the request was copied
    // unchanged.
    const QByteArray nonce = request->left(kReverseNonceSize);
    if (!proof.matches(request->mid(kReverseNonceSize), PairingMessage::ReverseRequest,
                       reverseRequestPayload(nonce, *listenerPort))) {
        return problem(QStringLiteral("request does not check"));
    }
    return PullRequest{nonce, *listenerPort};
}

dnssd::TxtRecord deviceMetadata(const QUuid& ownId, const QString& displayName) {
    return {{QStringLiteral("instance"), coding::uuidText(ownId)},
            {QStringLiteral("name"), link::prefixOfCharacters(displayName, kNameLength)}};
}

// `preview` and `port` are written together or not at all, so a port in a presence record goes
// with a preview.
dnssd::TxtRecord presenceRecord(const QUuid& ownId, const QString& displayName, const QByteArray& presenceKey,
                                std::optional<std::uint16_t> previewPort) {
    auto txt = deviceMetadata(ownId, displayName);
    txt[QStringLiteral("kind")] = kPresenceKind;
    txt[QStringLiteral("key")] = base64Text(presenceKey);
    if (previewPort) {
        txt[QStringLiteral("preview")] = QStringLiteral("1");
        txt[QStringLiteral("port")] = QString::number(*previewPort);
    }
    return txt;
}

// Flags are written only when true, and readOfferRecord() takes their absence as false. An ended
// offer still carries its other fields, with the reason added at the end.
dnssd::TxtRecord offerRecord(const QUuid& ownId, const QString& displayName, const OfferAdvert& advert) {
    auto txt = deviceMetadata(ownId, displayName);
    txt[QStringLiteral("kind")] = kOfferKind;
    txt[QStringLiteral("key")] = base64Text(advert.key);
    txt[QStringLiteral("target")] = base64Text(advert.targetKey);
    txt[QStringLiteral("y")] = numberText(advert.height);
    txt[QStringLiteral("pull")] = numberText(advert.pull);
    // The offer's listener binds every tag to a challenge it sends first on each connection.
    txt[QStringLiteral("challenge")] = QStringLiteral("1");
    if (advert.supportsLivePull) {
        txt[QStringLiteral("live-pull")] = QStringLiteral("1");
    }
    if (advert.confirmsPairing) {
        txt[QStringLiteral("pairing-confirmation")] = QStringLiteral("1");
    }
    if (advert.offersReverseFallback) {
        txt[QStringLiteral("reverse-pull")] = QStringLiteral("fallback");
    }
    // The three keys go out together because decodePose() needs all of them; `depth` holds the
    // pose's fraction. Height is already in `y`.
    if (advert.pose) {
        txt[QStringLiteral("depth")] = numberText(advert.pose->fraction);
        txt[QStringLiteral("width")] = numberText(advert.pose->width);
        txt[QStringLiteral("angle")] = numberText(advert.pose->angle);
    }
    txt[QStringLiteral("port")] = QString::number(advert.port);
    txt[QStringLiteral("parked")] = numberText(advert.parkedAtUnix);
    txt[QStringLiteral("deadline")] = numberText(advert.deadlineUnix);
    if (advert.ended) {
        txt[QStringLiteral("ended")] = reasonText(*advert.ended);
    }
    return txt;
}

// `request` must be the nonce and tag made for this same `port`, or readPullRequest() on the
// giving phone refuses it. `presenceKey` has to be the key that the offer was aimed at.
dnssd::TxtRecord pullRecord(const QUuid& ownId, const QString& displayName, const QByteArray& offerKey,
                            const QByteArray& presenceKey, std::uint16_t port, const QByteArray& request) {
    auto txt = deviceMetadata(ownId, displayName);
    txt[QStringLiteral("kind")] = kPullKind;
    txt[QStringLiteral("offer")] = base64Text(offerKey);
    txt[QStringLiteral("key")] = base64Text(presenceKey);
    txt[QStringLiteral("port")] = QString::number(port);
    txt[QStringLiteral("request")] = base64Text(request);
    return txt;
}

// Writes the shortest text that reads back as the same double, without regard to the locale, so
// finiteNumber() restores the exact value: 0.18 becomes \"0.18\". Such text needs at most 24
// characters, so the buffer suffices. Infinities and NaN come out as words that finiteNumber()
// refuses.
QString numberText(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) {
        return QStringLiteral("0");
    }
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

} // namespace tavrin::pairing
