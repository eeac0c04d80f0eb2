/*
 * Pins the JSON forms of the trial and cube messages, the saved phone trial, and the rules by
 * which a browsed desktop record becomes a candidate. The message tests run tables through a
 * decoder and compare the optional result, where an empty one means refused. The candidate tests
 * start from one complete record made by desktopRecord() and change a field at a time, so a
 * refusal can be laid to that field. The last test closes the circle by parsing what
 * macCubeService() advertises.
 */
#include "link/cube/TrialRecords.h"

#include "link/cube/MacCubeCandidate.h"
#include "link/cube/MacCubeMessage.h"

#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Written in upper case because the encoders are expected to write ids that way; the decoder is
// also given a lower-case spelling of the same id.
const QUuid kId = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

// The case is chosen by the single known key in the object. An unknown key beside it is ignored,
// as with "other", but two known keys, an empty object or only an unknown key give no message. A
// height of 256 is refused, one more than an unsigned byte can hold.
TEST(TrialMessage, DecodesTheFiveCasesAndRefusesWhatBreaksThem) {
    const struct {
        const char* json;
        std::optional<TrialMessage> expected;
    } cases[] = {
        {R"({"offer":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","height":128}})", trial::Offer{kId, 128}},
        {R"({"motion":{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","pull":83}})",
         trial::Motion{kId, 83, std::nullopt}},
        {R"({"motion":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","pull":2,"edge":{"height":1,"fraction":2}}})",
         trial::Motion{kId, 2, TrialEdgePose{1, 2}}},
        {R"({"accepted":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"},"other":1})", trial::Accepted{kId}},
        {R"({"offer":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","height":256}})", std::nullopt},
        {R"({"offer":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","height":1},"received":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})",
         std::nullopt},
        {R"({})", std::nullopt},
        {R"({"returnCube":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeTrialMessage(QByteArray(c.json)), c.expected);
    }
    // An edge that is not set must be left out of the output altogether, not written as null; the
    // comparison is byte for byte, so key order and the upper-case id count too.
    const TrialMessage motion = trial::Motion{kId, 83, std::nullopt};
    EXPECT_EQ(encodeTrialMessage(motion),
              QByteArrayLiteral(R"({"motion":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","pull":83}})"));
}

// The first trial fills each field, the optional edge and asset included, so a field dropped by
// either the encoder or the decoder makes the comparison fail.
TEST(PhoneTrial, RoundTripsAndReadsOlderRecordsWithoutTheCubeFlag) {
    PhoneTrial trial{QStringLiteral("tavrin-vask-0123"),
                     kId,
                     PhoneTrial::Stage::Returned,
                     true,
                     128,
                     64,
                     TrialEdgePose{3, 4},
                     QStringLiteral("asset")};
    EXPECT_EQ(decodePhoneTrial(*encodePhoneTrial(trial)), trial);

    // This record has neither the flag, the edge nor the asset, and still has to decode. The
    // missing flag reads as false, so a trial saved without it is not taken for a cube pairing.
    const auto older = decodePhoneTrial(QByteArrayLiteral(
        R"({"peer":"p","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","stage":"onMac","launchHeight":1,"returnHeight":2})"));
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->cubePairing);
    EXPECT_FALSE(older->isCubePairing());
    EXPECT_FALSE(decodePhoneTrial(QByteArrayLiteral(
        R"({"peer":"p","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","stage":"lost","launchHeight":1,"returnHeight":2})")))
        << "an unknown stage reads as no trial";
}

// A case without values is still written with an empty object as its payload, so the key alone
// names the case.
TEST(MacCubeMessage, CodesAsOneCaseWithItsLabelledPayload) {
    EXPECT_EQ(encodeMacCubeMessage(cube::Received{}), QByteArrayLiteral(R"({"received":{}})"));
    EXPECT_EQ(encodeMacCubeMessage(cube::Preview{3, std::nullopt}),
              QByteArrayLiteral(R"({"preview":{"pull":3}})"));
    // An edge of null reads the same as no edge. The port is accepted at 65535, the largest 16-bit
    // value, while a pull of 256 is refused. As with trial messages, an unknown extra key does no
    // harm but a second known case does.
    const struct {
        const char* json;
        std::optional<MacCubeMessage> expected;
    } cases[] = {
        {R"({"preview":{"pull":3}})", cube::Preview{3, std::nullopt}},
        {R"({"preview":{"pull":3,"edge":null}})", cube::Preview{3, std::nullopt}},
        {R"({"received":{},"extra":1})", cube::Received{}},
        {R"({"accepted":{"port":65535}})", cube::Accepted{65535}},
        {R"({"preview":{"pull":256}})", std::nullopt},
        {R"({"preview":{"pull":1},"offer":{"height":1}})", std::nullopt},
        {R"({"hello":{}})", std::nullopt},
        {R"({"returnCube":3})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeMacCubeMessage(QByteArray(c.json)), c.expected);
    }
}

// Builds a complete record and then applies the changes to it, so a test names only the field it
// is about.
dnssd::BrowseResult desktopRecord(std::map<QString, QString> changes) {
    dnssd::TxtRecord txt{{QStringLiteral("kind"), QStringLiteral("mac")},
                         {QStringLiteral("v"), QStringLiteral("1")},
                         {QStringLiteral("instance"), kId.toString(QUuid::WithoutBraces).toUpper()},
                         {QStringLiteral("key"), QString::fromLatin1(QByteArray(32, 'k').toBase64())},
                         {QStringLiteral("name"), QStringLiteral("Studio")},
                         {QStringLiteral("preview"), QStringLiteral("1")}};
    for (auto& [key, value] : changes) {
        // A null QString removes the key, while an empty but non-null one would be stored as a
        // value. That is how the "no name" case differs from a name made of spaces.
        if (value.isNull()) {
            txt.erase(key);
        } else {
            txt[key] = value;
        }
    }
    return dnssd::BrowseResult{
        dnssd::ServiceName{QStringLiteral("desk"), QStringLiteral("_tavrin-cube._tcp")}, txt, {}};
}

TEST(MacCubeCandidate, TakesOnlyWellFormedDesktopRecords) {
    // The name limit is counted in UTF-8 bytes, not characters: U+00E9 takes 2 bytes, so 96 of
    // them make 192 and pass, and one added "a" makes 193 and fails. The key is measured after
    // base64 decoding, where 32 bytes pass and 31 do not.
    const struct {
        const char* name;
        std::map<QString, QString> changes;
        bool taken;
    } cases[] = {
        {"complete", {}, true},
        {"another kind", {{QStringLiteral("kind"), QStringLiteral("phone")}}, false},
        {"another version", {{QStringLiteral("v"), QStringLiteral("2")}}, false},
        {"name of 192 bytes", {{QStringLiteral("name"), QString(96, QChar(0xE9))}}, true},
        {"name of 193 bytes",
         {{QStringLiteral("name"), QString(96, QChar(0xE9)) + QStringLiteral("a")}},
         false},
        {"name of spaces", {{QStringLiteral("name"), QStringLiteral("   ")}}, false},
        {"name with a line feed", {{QStringLiteral("name"), QStringLiteral("Stu\ndio")}}, false},
        {"key of 31 bytes",
         {{QStringLiteral("key"), QString::fromLatin1(QByteArray(31, 'k').toBase64())}},
         false},
        {"instance no UUID", {{QStringLiteral("instance"), QStringLiteral("desk")}}, false},
        {"no name", {{QStringLiteral("name"), QString()}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacCubeCandidate::parse(desktopRecord(c.changes)).has_value(), c.taken);
    }
    // Preview support is optional: a record without the key, or with "0", still yields a candidate
    // and only the flag is false.
    EXPECT_FALSE(
        MacCubeCandidate::parse(desktopRecord({{QStringLiteral("preview"), QString()}}))->supportsPreview);
    EXPECT_FALSE(MacCubeCandidate::parse(desktopRecord({{QStringLiteral("preview"), QStringLiteral("0")}}))
                     ->supportsPreview);
}

// Both candidates keep the default name "Studio", so only their ids can decide the order between
// them.
TEST(MacCubeCandidate, TargetsOfEqualNamesFollowTheirIds) {
    std::map<QUuid, MacCubeCandidate> candidates;
    for (const char* id : {"BBBBBBBB-0000-0000-0000-000000000000", "AAAAAAAA-0000-0000-0000-000000000000"}) {
        auto candidate =
            *MacCubeCandidate::parse(desktopRecord({{QStringLiteral("instance"), QString::fromLatin1(id)}}));
        candidates.emplace(candidate.target.id, candidate);
    }
    // Zed has the lowest id of the three but must come last, which shows that the name is compared
    // before the id.
    auto zed = *MacCubeCandidate::parse(
        desktopRecord({{QStringLiteral("instance"), QStringLiteral("00000000-0000-0000-0000-00000000000A")},
                       {QStringLiteral("name"), QStringLiteral("Zed")}}));
    candidates.emplace(zed.target.id, zed);
    const auto sorted = sortedMacCubeTargets(candidates);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id.toString(QUuid::WithoutBraces).toUpper(),
              QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000"));
    EXPECT_EQ(sorted[1].id.toString(QUuid::WithoutBraces).toUpper(),
              QStringLiteral("BBBBBBBB-0000-0000-0000-000000000000"));
    EXPECT_EQ(sorted[2].name, QStringLiteral("Zed"));
}

// The 60-letter name comes back with 48 letters, so the cut is made when the record is built. The
// id and the raw public key must survive the trip through text unchanged.
TEST(MacCubeCandidate, TheAdvertisedRecordParsesBackWithItsNameCut) {
    const auto identity = *MacCubeIdentity::generate();
    const auto advert = macCubeService(identity, 4242, QString(60, QLatin1Char('n')));
    EXPECT_EQ(advert.txt.at(QStringLiteral("port")), QStringLiteral("4242"));
    const auto parsed = MacCubeCandidate::parse(
        dnssd::BrowseResult{dnssd::ServiceName{advert.name, advert.type}, advert.txt, {}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->target.id, identity.id);
    EXPECT_EQ(parsed->target.name, QString(48, QLatin1Char('n')));
    EXPECT_EQ(parsed->key, identity.key->publicKeyRaw());
    EXPECT_TRUE(parsed->supportsPreview);
}

} // namespace
} // namespace tavrin::link
