/*
 * Tests the binary property list codec from both sides. Values are encoded and compared with exact
 * bytes or decoded back, while files built by hand probe forms and damage that the encoder would
 * not produce. assemble writes header, objects, offset table and trailer; nestedArrays and
 * sharedString use it for files that are costly to expand, and patched alters one field of a valid
 * file. The failure cases check the kind of error as well as the refusal, and the last two tests
 * cut and corrupt a file made of the shared samples.
 */
#include "PlistTestSupport.h"
#include "platform/plist/Codec.h"

#include <gtest/gtest.h>
#include <random>

namespace tavrin::plist {
namespace {

// Trailer fields, from the start of the 32-byte trailer.
constexpr int kOffsetSizeAt = 6;
constexpr int kRefSizeAt = 7;
constexpr int kObjectCountAt = 8;
constexpr int kTopObjectAt = 16;
constexpr int kOffsetTableAt = 24;
constexpr int kTrailerSize = 32;

// Writes the highest byte first: 258 in two bytes gives 01 02. Bytes above the width are dropped
// without notice, so the caller must pick one that fits.
QByteArray bigEndian(quint64 value, int width) {
    QByteArray bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        bytes.append(char((value >> shift) & 0xFF));
    }
    return bytes;
}

// A file of hand-made objects (hex), numbered in order; object 0 is the top.
QByteArray assemble(const std::vector<QByteArray>& hexObjects, int refSize = 1) {
    // The header is eight bytes, so the first object starts at offset 8.
    QByteArray file("bplist00");
    std::vector<quint64> offsets;
    for (const auto& object : hexObjects) {
        offsets.push_back(quint64(file.size()));
        file += QByteArray::fromHex(object);
    }
    const auto table = quint64(file.size());
    // The table lies after every object, so a width that holds its position holds all the offsets.
    // A single one-byte object puts the table at 9, and one byte is enough.
    const int offsetSize = table > 0xFFFF ? 4 : table > 0xFF ? 2 : 1;
    for (const quint64 offset : offsets) {
        file += bigEndian(offset, offsetSize);
    }
    // Six zero bytes bring the two sizes to positions 6 and 7 of the trailer, matching the
    // constants above.
    file += QByteArray(6, '\0') + char(offsetSize) + char(refSize);
    // Object count, top object and table position, eight bytes each, complete the 32 bytes.
    file += bigEndian(hexObjects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return file;
}

// Works on its own copy and replaces as many bytes as it removes, so the input stays valid for the
// next case and no other field moves.
QByteArray patched(QByteArray bytes, qsizetype at, quint64 value, int width) {
    bytes.replace(at, width, bigEndian(value, width));
    return bytes;
}

// Nested arrays, `depth` of them, the innermost empty.
QByteArray nestedArrays(int depth) {
    std::vector<QByteArray> objects;
    for (int i = 1; i < depth; ++i) {
        // Object i - 1 is an array whose one item is object i. Depth 3 gives a10001, a10002 and
        // a0. References are two bytes wide, as the call to assemble below must say.
        objects.push_back("a1" + bigEndian(quint64(i), 2).toHex());
    }
    objects.emplace_back("a0");
    return assemble(objects, 2);
}

class BinaryRoundTrip : public ::testing::TestWithParam<test::Sample> {};

TEST_P(BinaryRoundTrip, DecodesToTheSameValue) {
    const QByteArray encoded = encodeBinary(GetParam().value);
    // Runs both the binary decoder and the general entry point, which has to recognise the format
    // by itself.
    for (const auto& result : {decodeBinary(encoded), decode(encoded)}) {
        ASSERT_TRUE(result) << description(result.error()).toStdString();
        EXPECT_EQ(result.value(), GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, BinaryRoundTrip, ::testing::ValuesIn(test::samples()),
                         [](const auto& sample) { return sample.param.name; });

TEST(BinaryPlist, WritesTheSmallestForms) {
    // Lengths up to 14 fit in the low half of the marker byte. At 15 that half is set to f and the
    // length follows as an integer object, hence 4f 10 0f, against 4e for 14 bytes.
    const QByteArray fifteen(15, 'x');
    // Non-negative integers take 1, 2, 4 or 8 bytes, and -1 takes the full 8. The 8-byte form is
    // signed, so 2^63 needs 16 bytes. String lengths count UTF-16 units, which makes the emoji a
    // string of length 2.
    const struct {
        Value value;
        QByteArray object;
    } cases[] = {
        {true, "09"},
        {false, "08"},
        {0, "1000"},
        {255, "10ff"},
        {256, "110100"},
        {65536, "1200010000"},
        {4294967296LL, "130000000100000000"},
        {-1, "13ffffffffffffffff"},
        {std::uint64_t(1) << 63, "1400000000000000008000000000000000"},
        {1.5, "233ff8000000000000"},
        {Date{1.0000001}, "333ff000001ad7f29b"},
        {Date{-1.5}, "33bff8000000000000"},
        {QString(), "50"},
        {QStringLiteral("abc"), "53616263"},
        {QStringLiteral("é"), "6100e9"},
        {QStringLiteral("😀"), "62d83dde00"},
        {QByteArray(14, 'x'), "4e" + QByteArray(14, 'x').toHex()},
        {fifteen, "4f100f" + fifteen.toHex()},
        {Array{}, "a0"},
        {Dictionary{}, "d0"},
    };
    for (const auto& [value, object] : cases) {
        const QByteArray encoded = encodeBinary(value);
        // One object, so a one-byte offset table.
        EXPECT_EQ(encoded.mid(8, encoded.size() - 8 - 1 - kTrailerSize).toHex(), object);
    }
}

TEST(BinaryPlist, WidensReferencesWithTheObjectCount) {
    // The array is an object too: 255 items make 256 objects, whose highest number, 255, still
    // fits in one byte. One more item needs two. The step from 65535 to 65536 items works the same
    // way, and shows that equal items are written separately.
    const struct {
        int items;
        int refSize;
    } cases[] = {{255, 1}, {256, 2}, {65535, 2}, {65536, 4}};
    for (const auto& [items, refSize] : cases) {
        const Value value(Array(std::size_t(items), Value(0)));
        const QByteArray encoded = encodeBinary(value);
        const QByteArray trailer = encoded.right(kTrailerSize);
        EXPECT_EQ(int(trailer[kRefSizeAt]), refSize) << items;
        // One-byte offsets cannot occur: even with 255 items, the references alone push the first
        // item past offset 255.
        EXPECT_EQ(int(trailer[kOffsetSizeAt]), encoded.size() > 0xFFFF ? 4 : 2) << items;
        const auto result = decodeBinary(encoded);
        ASSERT_TRUE(result) << items;
        EXPECT_EQ(result.value(), value) << items;
    }
}

TEST(BinaryPlist, ReadsFormsOtherWritersUse) {
    // In the first case the top array names object 5 twice, and that string states its length of 2
    // as a separate integer. A dictionary lists all its key references before its values, so
    // d201010203 maps "k" to object 2 and then to object 3. In the last case object 1 is used
    // twice but never inside itself.
    const struct {
        const char* name;
        std::vector<QByteArray> objects;
        Value expected;
    } cases[] = {
        {"4-byte real, 8- and 16-byte and padded integers, padded length, shared string",
         {"a6010203040505", "223fc00000", "130000000000000005", "14fffffffffffffffffffffffffffffffe",
          "110001", "5f10026162"},
         Array{1.5, 5, -2, 1, QStringLiteral("ab"), QStringLiteral("ab")}},
        {"repeated key, the later wins",
         {"d201010203", "516b", "1001", "1002"},
         Dictionary{{QStringLiteral("k"), 2}}},
        {"container shared, not a cycle", {"a20101", "a102", "09"}, Array{Array{true}, Array{true}}},
    };
    for (const auto& [name, objects, expected] : cases) {
        const auto result = decodeBinary(assemble(objects));
        ASSERT_TRUE(result) << name << ": " << description(result.error()).toStdString();
        EXPECT_EQ(result.value(), expected) << name;
    }
}

TEST(BinaryPlist, RejectsHostileObjects) {
    // Malformed covers objects that break the format; Unsupported covers kinds and magnitudes that
    // are recognised but have no value here. The lengths are chosen to defeat careless arithmetic:
    // 2^62 references of 8 bytes come to 2^65, which wraps to 0 in 64 bits. The string 620061
    // claims two units, so it needs four bytes and has two, which a check that took units for
    // bytes would accept.
    const struct {
        const char* name;
        std::vector<QByteArray> objects;
        int refSize;
        DecodeError error;
    } cases[] = {
        {"array containing itself", {"a100"}, 1, DecodeError::Cycle},
        {"cycle through a dictionary", {"a101", "d10200", "516b"}, 1, DecodeError::Cycle},
        {"reference past the objects", {"a105"}, 1, DecodeError::Malformed},
        {"key that is not a string", {"d10101", "1005"}, 1, DecodeError::Malformed},
        {"data longer than the file", {"4f137fffffffffffffff"}, 1, DecodeError::Malformed},
        {"negative length", {"4f13ffffffffffffffff"}, 1, DecodeError::Malformed},
        {"length that is not an integer", {"4f233ff0000000000000"}, 1, DecodeError::Malformed},
        {"reference count overflowing", {"af134000000000000000"}, 8, DecodeError::Malformed},
        {"UTF-16 length overflowing", {"6f137fffffffffffffff"}, 1, DecodeError::Malformed},
        {"UTF-16 string one unit longer than its bytes", {"620061"}, 1, DecodeError::Malformed},
        {"truncated integer", {"120001"}, 1, DecodeError::Malformed},
        {"truncated real", {"233ff0"}, 1, DecodeError::Malformed},
        {"ASCII string with a high byte", {"526180"}, 1, DecodeError::Malformed},
        {"32-byte integer", {"15" + QByteArray(64, '0')}, 1, DecodeError::Malformed},
        {"integer beyond 64 bits", {"1400000000000000010000000000000000"}, 1, DecodeError::Unsupported},
        {"integer below 64 bits", {"14ffffffffffffffff0000000000000000"}, 1, DecodeError::Unsupported},
        {"4-byte date", {"3200000000"}, 1, DecodeError::Malformed},
        {"2-byte real", {"213c00"}, 1, DecodeError::Malformed},
        {"UID", {"8001"}, 1, DecodeError::Unsupported},
        {"null", {"00"}, 1, DecodeError::Unsupported},
        {"set", {"c0"}, 1, DecodeError::Unsupported},
        {"UTF-8 string", {"7161"}, 1, DecodeError::Unsupported},
    };
    for (const auto& [name, objects, refSize, error] : cases) {
        EXPECT_TRUE(test::failsWith(decodeBinary(assemble(objects, refSize)), error)) << name;
    }
}

TEST(BinaryPlist, LimitsNestingDepth) {
    // Tests both sides of the limit, so an error of one in counting the outermost or innermost
    // array shows up.
    EXPECT_TRUE(decodeBinary(nestedArrays(kMaxDepth)));
    EXPECT_TRUE(test::failsWith(decodeBinary(nestedArrays(kMaxDepth + 1)), DecodeError::TooDeep));
}

TEST(BinaryPlist, RejectsSharingThatExpandsExponentially) {
    // Each array refers twice to the next: 2^64 values from a few hundred bytes.
    std::vector<QByteArray> objects;
    // Gives 64 objects, each array pointing only forward. No array contains itself, so the
    // expected answer is TooLarge and not Cycle.
    for (int i = 1; i < 64; ++i) {
        const QByteArray next = bigEndian(quint64(i), 1).toHex();
        objects.push_back("a2" + next + next);
    }
    objects.emplace_back("a0");
    EXPECT_TRUE(test::failsWith(decodeBinary(assemble(objects)), DecodeError::TooLarge));
}

// An array of `references` references to one ASCII string of `length` characters.
QByteArray sharedString(quint64 references, quint64 length) {
    // The count is always written as an 8-byte integer object, even where a shorter form would do,
    // so the layout does not depend on the size.
    QByteArray array = "af" + QByteArray("13") + bigEndian(references, 8).toHex();
    for (quint64 i = 0; i < references; ++i) {
        // Every item refers to object 1, the string, through a two-byte reference.
        array += "0001";
    }
    const QByteArray string = "5f" + QByteArray("13") + bigEndian(length, 8).toHex() + QByteArray(qsizetype(length), 'a').toHex();
    return assemble({array, string}, 2);
}

TEST(BinaryPlist, RejectsSharedStringsThatExpandFarBeyondTheFile) {
    // 40 KB that would decode to 20,000 copies of a 20,000-character name.
    const QByteArray hostile = sharedString(20000, 20000);
    // The file has 60,064 bytes: 40,010 for the array, 20,010 for the string and 44 for header,
    // offsets and trailer. Expanded, it would hold 400 million characters.
    ASSERT_LT(hostile.size(), 64 * 1024);
    EXPECT_TRUE(test::failsWith(decodeBinary(hostile), DecodeError::TooLarge));
    // Sharing as real writers do it (a name used by a few hundred rows) still decodes.
    EXPECT_TRUE(decodeBinary(sharedString(500, 20)));
}

TEST(BinaryPlist, RejectsDamagedHeadersTrailersAndOffsets) {
    const QByteArray valid = encodeBinary(Array{1, QStringLiteral("two")}); // three objects
    ASSERT_TRUE(decodeBinary(valid));
    const qsizetype trailer = valid.size() - kTrailerSize;
    // Three objects with one-byte offsets put the table three bytes before the trailer. The file
    // is 52 bytes long, with the table at 17 and the trailer at 20.
    const quint64 table = quint64(trailer - 3);
    // The largest 64-bit value makes sums and products of sizes wrap around unless the decoder
    // checks before it calculates.
    const quint64 all = ~quint64(0);
    // Several cases sit just past a limit: a fourth table entry would end at 21, inside the
    // trailer, and top object 3 is one above the last number, 2. The final two change the first
    // table entry, so that an object seems to start in the header or in the table itself.
    const test::BadInput cases[] = {
        {"empty", QByteArray(), DecodeError::NotPropertyList},
        {"other magic", patched(valid, 0, 'x', 1), DecodeError::NotPropertyList},
        {"other version", patched(valid, 7, '1', 1), DecodeError::Unsupported},
        {"header only", QByteArray("bplist00"), DecodeError::Malformed},
        {"offset size 0", patched(valid, trailer + kOffsetSizeAt, 0, 1), DecodeError::Malformed},
        {"offset size 9", patched(valid, trailer + kOffsetSizeAt, 9, 1), DecodeError::Malformed},
        {"reference size 0", patched(valid, trailer + kRefSizeAt, 0, 1), DecodeError::Malformed},
        {"reference size 9", patched(valid, trailer + kRefSizeAt, 9, 1), DecodeError::Malformed},
        {"no objects", patched(valid, trailer + kObjectCountAt, 0, 8), DecodeError::Malformed},
        {"offset table into the trailer", patched(valid, trailer + kObjectCountAt, 4, 8),
         DecodeError::Malformed},
        {"huge object count", patched(valid, trailer + kObjectCountAt, all, 8), DecodeError::Malformed},
        {"top object past the count", patched(valid, trailer + kTopObjectAt, 3, 8), DecodeError::Malformed},
        {"huge top object", patched(valid, trailer + kTopObjectAt, all, 8), DecodeError::Malformed},
        {"offset table in the header", patched(valid, trailer + kOffsetTableAt, 8, 8),
         DecodeError::Malformed},
        {"offset table past the end", patched(valid, trailer + kOffsetTableAt, trailer + 1, 8),
         DecodeError::Malformed},
        {"huge offset table", patched(valid, trailer + kOffsetTableAt, all, 8), DecodeError::Malformed},
        {"object in the header", patched(valid, qsizetype(table), 2, 1), DecodeError::Malformed},
        {"object in the offset table", patched(valid, qsizetype(table), table, 1), DecodeError::Malformed},
    };
    for (const auto& [name, bytes, error] : cases) {
        EXPECT_TRUE(test::failsWith(decodeBinary(bytes), error)) << name;
    }
}

// Every sample but the largest, in one file.
QByteArray sampleFile() {
    Array all;
    for (const auto& sample : test::samples()) {
        // The truncation test decodes every prefix of this file, so its cost grows roughly with
        // the square of the file's length.
        if (sample.name != "VeryManyObjects") {
            all.push_back(sample.value);
        }
    }
    return encodeBinary(all);
}

TEST(BinaryPlist, EveryTruncationFailsCleanly) {
    const QByteArray file = sampleFile();
    std::vector<qsizetype> decodedPrefixes;
    // Stops one byte short, since the complete file is meant to decode.
    for (qsizetype length = 0; length < file.size(); ++length) {
        if (decodeBinary(file.left(length))) {
            // Collects the lengths and does not fail at once, so the message can give the number
            // of bad prefixes and the shortest.
            decodedPrefixes.push_back(length);
        }
    }
    // gtest evaluates the streamed message only on failure, when the list has at least one entry,
    // so front() is not called on an empty list.
    EXPECT_TRUE(decodedPrefixes.empty()) << decodedPrefixes.size() << " prefixes decoded, the first of "
                                         << decodedPrefixes.front() << " bytes";
}

TEST(BinaryPlist, RandomDamageDecodesConsistentlyOrFails) {
    const QByteArray file = sampleFile();
    // A fixed seed repeats the same damage on each run with a given standard library, so the round
    // number in a message is enough to find a failure again.
    std::mt19937 random(20240229);
    std::uniform_int_distribution<qsizetype> position(0, file.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> flips(1, 4);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = file;
        // Changes one to four bytes. A position may come up twice and a new byte may equal the old
        // one, so a round can leave the file as it was.
        for (int i = flips(random); i > 0; --i) {
            damaged[position(random)] = char(byte(random));
        }
        const auto result = decodeBinary(damaged);
        // Refusing the damaged file is a fine outcome. If it decodes, the value must survive being
        // encoded and decoded again unchanged.
        if (result) {
            // Whatever decodes is a sound value.
            const auto again = decodeBinary(encodeBinary(result.value()));
            ASSERT_TRUE(again) << round;
            EXPECT_EQ(again.value(), result.value()) << round;
        }
    }
}

} // namespace
} // namespace tavrin::plist
