/*
 * Checks the table of file types: how a type is found by extension, MIME type or identifier, and
 * how types relate to their parents. Lookups give an optional, empty when nothing matches.
 * Conformance is then asked of the types found, and a lookup can demand it directly through a
 * required supertype.
 */
#include "platform/uttype/UTType.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

struct ExtensionCase {
    const char* extension;
    const char* identifier; // empty: no type
};

class TypeOfExtension : public ::testing::TestWithParam<ExtensionCase> {};

// Runs once for each row of the table below.
TEST_P(TypeOfExtension, IsLookedUpIgnoringCase) {
    const auto type = UTType::fromFilenameExtension(QString::fromLatin1(GetParam().extension));
    // An empty identifier marks a row that expects no type; the return keeps the test from
    // dereferencing the empty result.
    if (*GetParam().identifier == '\0') {
        EXPECT_FALSE(type);
        return;
    }
    ASSERT_TRUE(type);
    EXPECT_EQ(type->identifier(), QString::fromLatin1(GetParam().identifier));
}

// "JPEG" and "MOV" cover the upper case; an unknown extension and an empty one both find nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeOfExtension,
    ::testing::Values(ExtensionCase{"jpg", "public.jpeg"}, ExtensionCase{"JPEG", "public.jpeg"},
                      ExtensionCase{"pdf", "com.adobe.pdf"}, ExtensionCase{"zip", "public.zip-archive"},
                      ExtensionCase{"gz", "org.gnu.gnu-zip-archive"},
                      ExtensionCase{"txt", "public.plain-text"},
                      ExtensionCase{"cpp", "public.c-plus-plus-source"},
                      ExtensionCase{"mp4", "public.mpeg-4"}, ExtensionCase{"mp3", "public.mp3"},
                      ExtensionCase{"MOV", "public.quicktime-movie"}, ExtensionCase{"m4v", "public.mpeg-4-video"},
                      ExtensionCase{"xyzzy", ""}, ExtensionCase{"", ""}));

// A type conforms to itself and to its ancestors, but not to a sibling branch such as movie. The
// relation runs upwards only: a JPEG is an image, while image does not conform to JPEG.
TEST(UTType, ConformanceFollowsParentsTransitively) {
    const UTType jpeg = UTType::jpeg();
    EXPECT_TRUE(jpeg.conforms(jpeg));
    EXPECT_TRUE(jpeg.conforms(UTType::image()));
    EXPECT_TRUE(jpeg.conforms(UTType::data()));
    EXPECT_TRUE(jpeg.conforms(UTType::item()));
    EXPECT_FALSE(jpeg.conforms(UTType::movie()));
    EXPECT_FALSE(UTType::image().conforms(jpeg));

    const auto cpp = UTType::fromIdentifier(u"public.c-plus-plus-source");
    ASSERT_TRUE(cpp);
    // C++ source must conform to both sourceCode and text, so code that accepts text takes it too.
    EXPECT_TRUE(cpp->conforms(UTType::sourceCode()));
    EXPECT_TRUE(cpp->conforms(UTType::text()));
    EXPECT_TRUE(UTType::fromIdentifier(u"public.mp3")->conforms(UTType::audio()));
    EXPECT_FALSE(UTType::pdf().conforms(UTType::text()));
    EXPECT_TRUE(UTType::zip().conforms(UTType::archive()));
}

TEST(UTType, LookupsHonourTheRequiredSupertype) {
    // The extension is known, but png is no movie, so the required supertype empties the result;
    // with image the same lookup succeeds.
    EXPECT_FALSE(UTType::fromFilenameExtension(u"png", UTType::movie()));
    EXPECT_EQ(UTType::fromFilenameExtension(u"png", UTType::image()), UTType::png());
    // MIME types ignore case as extensions do.
    EXPECT_EQ(UTType::fromMimeType(u"Application/PDF"), UTType::pdf());
    EXPECT_EQ(UTType::fromMimeType(u"text/xml")->identifier(), QStringLiteral("public.xml"));
    EXPECT_FALSE(UTType::fromMimeType(u"application/x-unknown"));
    EXPECT_FALSE(UTType::fromIdentifier(u"dyn.unknown"));
}

TEST(UTType, PreferredExtensionAndMimeTypeAreTheFirstListed) {
    // "jpg" finds this type as well, yet "jpeg" is the one given back, so the order of a type's
    // extensions matters.
    EXPECT_EQ(UTType::jpeg().preferredFilenameExtension(), QStringLiteral("jpeg"));
    EXPECT_EQ(UTType::jpeg().preferredMimeType(), QStringLiteral("image/jpeg"));
    // An abstract type such as image has no extension of its own, and the answer is empty.
    EXPECT_FALSE(UTType::image().preferredFilenameExtension());
    EXPECT_EQ(UTType(), UTType::data());
    // Equal types reached in two ways must hash alike, or a QHash keyed by type would miss
    // entries.
    EXPECT_EQ(qHash(UTType::pdf()), qHash(*UTType::fromIdentifier(u"com.adobe.pdf")));
}

} // namespace
} // namespace tavrin
