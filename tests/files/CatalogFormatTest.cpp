/*
 * Pins down the catalog's two binary property lists, the references and the order of rows. Values
 * are encoded and decoded back, and the bytes are also decoded as a plain property list, so that a
 * change made alike in encoder and decoder still shows. Damaged files are made by altering one
 * good encoded reference or by writing rows by hand, and each must fail with its exact message.
 * The last test lets Python read files that the library itself wrote.
 */
#include "FilesTestSupport.h"
#include "files/FileCatalog.h"
#include "platform/plist/Codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tavrin::files {
namespace {

// Given in lower case on purpose: the written form is expected in upper case.
const QUuid kId = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff");

// A reference with every optional value set. The fractions .25 and .5 are exact in binary, so the
// dates can be compared for equality after a round trip.
FileReference fullReference() {
    return FileReference{kId,
                         FileDate{700'000'000.25},
                         QByteArray("bookmark"),
                         QByteArray(32, '\x7f'),
                         QStringLiteral("a.pdf"),
                         1234,
                         QStringLiteral("com.adobe.pdf"),
                         FileDate{699'999'999.5}};
}

// A failed decode marks the test as failed but still returns an empty value, because a fatal
// assertion cannot be used in a function that returns something.
plist::Value decoded(const QByteArray& bytes) {
    const auto result = plist::decodeBinary(bytes);
    EXPECT_TRUE(result.ok());
    return result ? result.value() : plist::Value();
}

TEST(CatalogFormat, ReferencesRoundTripAndWriteOptionalKeysOnlyWhenKnown) {
    FileReference bare = fullReference();
    bare.size.reset();
    bare.modifiedAt.reset();
    const std::vector<FileReference> references{fullReference(), bare};

    const QByteArray bytes = encodeReferences(references);
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    // Both references are compared whole, so the second also shows that missing values come back
    // as missing.
    EXPECT_EQ(decodeReferences(bytes), references);

    const plist::Value top = decoded(bytes);
    const plist::Array& array = *top.asArray();
    const plist::Dictionary& full = *array[0].asDictionary();
    EXPECT_EQ(*full.value(QStringLiteral("id"))->asString(),
              QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    EXPECT_EQ(full.value(QStringLiteral("addedAt"))->asDate(), plist::Date{700'000'000.25});
    EXPECT_EQ(full.value(QStringLiteral("size"))->asInt64(), 1234);
    // All eight fields are present here. The bare reference below has 8 - 2 = 6 keys: an unknown
    // size or modification date leaves its key out and is not written as an empty value.
    EXPECT_EQ(full.size(), 8);
    const plist::Dictionary& written = *array[1].asDictionary();
    EXPECT_EQ(written.size(), 6);
    EXPECT_FALSE(written.value(QStringLiteral("size")));
    EXPECT_FALSE(written.value(QStringLiteral("modifiedAt")));
}

TEST(CatalogFormat, OrderRowsAreOneKeyCasesWithAPositionalPayload) {
    const std::vector<CatalogRow> order{CatalogRow::document(QStringLiteral("report (2).pdf")),
                                        CatalogRow::reference(kId)};
    const QByteArray bytes = encodeOrder(order);
    EXPECT_EQ(decodeOrder(bytes), order);

    // Spelled out by hand, since the round trip above would also pass with different key names.
    // Each row is a dictionary with one key, the kind of row, whose value holds the payload under
    // "_0".
    const plist::Value expected = plist::Array{
        plist::Dictionary{{QStringLiteral("document"),
                           plist::Dictionary{{QStringLiteral("_0"), QStringLiteral("report (2).pdf")}}}},
        plist::Dictionary{{QStringLiteral("reference"),
                           plist::Dictionary{{QStringLiteral("_0"),
                                              QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF")}}}},
    };
    EXPECT_EQ(decoded(bytes), expected);
}

// Starts from what the encoder writes, so a damaged copy differs from a good file only in the key
// a case changes. The dictionary is returned by value because the decoded list it sits in is gone
// after this statement.
plist::Dictionary referenceDictionary() {
    return *decoded(encodeReferences({fullReference()})).asArray()->front().asDictionary();
}

plist::Dictionary row(std::initializer_list<plist::Dictionary::Entry> entries) {
    return plist::Dictionary(entries);
}

plist::Dictionary payload(plist::Value value) {
    return plist::Dictionary{{QStringLiteral("_0"), std::move(value)}};
}

// One damaged file: `what` names it in failure output, `isOrder` chooses the decoder, and
// `message` is the full text the failure must carry.
struct BadFile {
    const char* what;
    bool isOrder;
    plist::Value content;
    const char* message;
};

class UndecodableCatalog : public ::testing::TestWithParam<BadFile> {};

TEST_P(UndecodableCatalog, FailsAsAWholeWithTheExactMessage) {
    const BadFile& bad = GetParam();
    const QByteArray bytes = plist::encodeBinary(bad.content);
    // Decoding without an exception reaches the ADD_FAILURE below. An exception of another type is
    // not caught here, and the test framework reports it as a failure.
    try {
        if (bad.isOrder) {
            decodeOrder(bytes);
        } else {
            decodeReferences(bytes);
        }
        ADD_FAILURE() << bad.what << " decoded";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::Kind::Decoding) << bad.what;
        EXPECT_EQ(failure.description(), QString::fromUtf8(bad.message)) << bad.what;
    }
}

// Copies all entries but the named one. A key that is not there leaves the dictionary as it was,
// so a misspelt key would show up as a file that decodes.
plist::Dictionary without(plist::Dictionary dictionary, const char* key) {
    std::vector<plist::Dictionary::Entry> kept;
    for (const auto& entry : dictionary.entries()) {
        if (entry.key != QLatin1String(key)) {
            kept.push_back(entry);
        }
    }
    return plist::Dictionary(std::move(kept));
}

// Used both to put a wrong value under a known key and to add a key the format does not have.
plist::Dictionary with(plist::Dictionary dictionary, const char* key, plist::Value value) {
    dictionary.insert(QString::fromLatin1(key), std::move(value));
    return dictionary;
}

// Two known kinds in one row and no known kind at all give the same message, because known keys
// are counted and exactly one is wanted. The payload 7 and the size 1.5 show that numbers are not
// converted to the wanted type. The malformed id has the right 32 hexadecimal digits but no
// hyphens and is still refused. Each case breaks a single thing, so that its message cannot come
// from another check.
INSTANTIATE_TEST_SUITE_P(
    Table, UndecodableCatalog,
    ::testing::Values(
        BadFile{"both cases", true,
                plist::Array{row({{QStringLiteral("document"), payload(QStringLiteral("a"))},
                                  {QStringLiteral("reference"), payload(QStringLiteral("b"))}})},
                "Invalid number of keys found, expected one."},
        BadFile{"no case", true, plist::Array{row({{QStringLiteral("other"), payload(QStringLiteral("a"))}})},
                "Invalid number of keys found, expected one."},
        BadFile{"payload without _0", true,
                plist::Array{row({{QStringLiteral("document"), plist::Dictionary{}}})},
                "No value associated with key \"_0\"."},
        BadFile{"payload of the wrong type", true,
                plist::Array{row({{QStringLiteral("document"), payload(7)}})},
                "Expected to decode String but found an integer instead."},
        BadFile{"reference row with a bad UUID", true,
                plist::Array{row({{QStringLiteral("reference"), payload(QStringLiteral("not-a-uuid"))}})},
                "Attempted to decode UUID from invalid UUID string."},
        BadFile{"order that is no array", true, plist::Dictionary{},
                "Expected to decode Array but found a dictionary instead."},
        BadFile{"missing name", false, plist::Array{without(referenceDictionary(), "name")},
                "No value associated with key \"name\"."},
        BadFile{"missing bookmark", false, plist::Array{without(referenceDictionary(), "bookmark")},
                "No value associated with key \"bookmark\"."},
        BadFile{"date of the wrong type", false,
                plist::Array{with(referenceDictionary(), "addedAt", QStringLiteral("yesterday"))},
                "Expected to decode Date but found a string instead."},
        BadFile{"size of the wrong type", false, plist::Array{with(referenceDictionary(), "size", 1.5)},
                "Expected to decode Int64 but found a real number instead."},
        BadFile{"malformed id", false,
                plist::Array{
                    with(referenceDictionary(), "id", QStringLiteral("6F9619FF8B86D011B42D00CF4FC964FF"))},
                "Attempted to decode UUID from invalid UUID string."}));

TEST(CatalogFormat, UnknownKeysAreIgnoredAndOtherBytesAreNoCatalog) {
    const plist::Value extended =
        plist::Array{with(referenceDictionary(), "comment", QStringLiteral("kept"))};
    // The added key is dropped in silence: the result equals the reference without it.
    EXPECT_EQ(decodeReferences(plist::encodeBinary(extended)), std::vector<FileReference>{fullReference()});
    try {
        decodeReferences("not a property list");
        ADD_FAILURE();
    } catch (const FileFailure& failure) {
        // Only the kind is checked for bytes that are no property list at all; the message is left
        // open.
        EXPECT_EQ(failure.kind(), FileFailure::Kind::Decoding);
    }
}

// A catalog the library wrote, read back by Python's plistlib.
class CatalogFiles : public test::LibraryFixture {};

TEST_F(CatalogFiles, PlistlibReadsWhatTheLibraryWrote) {
    // The file lies outside the library, so it is registered as a reference, and the order holds a
    // reference row for it.
    registerPath(outside(QStringLiteral("notes.txt"), "hello"));
    const std::vector<TavrinFileEntry> entries = files();
    ASSERT_EQ(entries.size(), 1u);

    QProcess python;
    // The script prints one JSON object. The fingerprint is reduced to its length because JSON
    // cannot hold raw bytes, and the date is turned into ISO text.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, plistlib, sys\n"
                                 "refs = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                 "order = plistlib.load(open(sys.argv[2], 'rb'))\n"
                                 "r = refs[0]\n"
                                 "print(json.dumps({'id': r['id'], 'name': r['name'], 'size': r['size'],"
                                 " 'type': r['type'], 'fingerprint': len(r['sourceFingerprint']),"
                                 " 'added': r['addedAt'].isoformat(), 'order': order}))\n"),
                  referencesFile(), orderFile()});
    // Waits without a time limit. The result is false if python3 could not be started, so this
    // test needs it on the machine.
    ASSERT_TRUE(python.waitForFinished(-1));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    // Brought into the form the catalog writes: no braces, upper case.
    const QString id = entries.front().id.referenceId().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(read[QStringLiteral("id")].toString(), id);
    EXPECT_EQ(read[QStringLiteral("name")].toString(), QStringLiteral("notes.txt"));
    // The five bytes of "hello".
    EXPECT_EQ(read[QStringLiteral("size")].toInt(), 5);
    EXPECT_EQ(read[QStringLiteral("type")].toString(), QStringLiteral("public.plain-text"));
    EXPECT_EQ(read[QStringLiteral("fingerprint")].toInt(), 32);
    // The fixture's clock says 700000000 s after 2001-01-01.
    EXPECT_EQ(read[QStringLiteral("added")].toString(), QStringLiteral("2023-03-08T20:26:40"));
    const QJsonArray order = read[QStringLiteral("order")].toArray();
    // Checked as fatal, because the next line reads the first row.
    ASSERT_EQ(order.size(), 1);
    EXPECT_EQ(order[0].toObject()[QStringLiteral("reference")].toObject()[QStringLiteral("_0")].toString(),
              id);
}

} // namespace
} // namespace tavrin::files
