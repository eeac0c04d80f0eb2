/*
 * Pins the text form of a QUuid as 36 characters in upper case, with hyphens and without braces,
 * using fixed ids and a random one.
 */
#include "platform/coding/UuidText.h"

#include <gtest/gtest.h>

namespace tavrin::coding {
namespace {

TEST(UuidText, IsHyphenatedUpperCaseWithoutBraces) {
    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"},
        {"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"{ffffffff-ffff-ffff-ffff-ffffffffffff}", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"01234567-89ab-cdef-0123-456789abcdef", "01234567-89AB-CDEF-0123-456789ABCDEF"},
    };
    for (const auto& c : cases) {
        // fromString accepts ids with or without braces and in either case, so the form of the
        // input must not show in the output.
        const QUuid id = QUuid::fromString(QLatin1String(c.id));
        EXPECT_EQ(uuidText(id), QLatin1String(c.text)) << c.id;
    }

    const QUuid random = QUuid::createUuid();
    const QString text = uuidText(random);
    // toUpper changes nothing when there is no lower-case letter.
    EXPECT_EQ(text, text.toUpper());
    EXPECT_EQ(QUuid::fromString(text), random);
}

} // namespace
} // namespace tavrin::coding
