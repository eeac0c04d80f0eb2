/*
 * Checks what safeName makes of a raw name: which characters it replaces, what it trims, how it
 * cuts a long name and when it gives back the fallback. One table compares exact results; the
 * other checks the limits a cut name must meet and creates a file under it, so the limits are also
 * tried on a real file system.
 */
#include "share/SafeName.h"

#include "link/protocol/TextClusters.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace tavrin::share {
namespace {

const QString kFallback = QStringLiteral("Shared File");

// Replacement comes before trimming, and only the ends are trimmed: "../../etc/passwd" first
// becomes ".._.._etc_passwd", then loses its leading dots and keeps the inner pair.
TEST(SafeName, CleansSeparatorsControlsAndEnds) {
    struct Case {
        const char* why;
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"separators", QStringLiteral("a/b\\c:d.txt"), QStringLiteral("a_b_c_d.txt")},
        {"a NUL from a provider's name", QStringLiteral("evil") + QChar(0) + QStringLiteral("x.png"),
         QStringLiteral("evil_x.png")},
        {"a trailing newline is replaced before trimming", QStringLiteral(" note.txt\n"), QStringLiteral("note.txt_")},
        {"dots and spaces only", QStringLiteral(" .. . "), kFallback},
        {"empty", QString(), kFallback},
        {"a parent reference", QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {"150 characters are cut to 100", QString(150, u'a'), QString(100, u'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safeName(c.name, kFallback), c.expected) << c.why;
    }
}

// The cut keeps the extension, stays within the byte budget, ends on a character boundary, and leaves
// room for the " (n)" a receiver adds to a name that is taken: the file can really be made.
TEST(SafeName, LongNamesAreCutAtCharacterBoundariesWithinTheByteBudget) {
    // The bytes are 4+3+4+3+4, held in 8 UTF-16 units, so a cut at an arbitrary QString index
    // could split it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, 18 bytes
    struct Case {
        const char* why;
        QString stem;
        QString extension;
    };
    // With their extensions these take 304, 364, 455 and 255 bytes. The emoji and combining rows
    // have only 24 and 95 graphemes, so a limit of 100 characters alone would leave them too long.
    const Case cases[] = {
        {"CJK, 3 bytes each", QString(100, QChar(0x5199)), QStringLiteral(".txt")},
        {"emoji sequences joined by ZWJ", family.repeated(20), QStringLiteral(".png")},
        {"combining marks", QStringLiteral("e\u0301\u0323").repeated(90), QStringLiteral(".jpeg")},
        {"ASCII of 255 bytes", QString(251, u'x'), QStringLiteral(".pdf")},
    };
    tavrin::test::TestFolder folder;
    for (const Case& c : cases) {
        const QString name = safeName(c.stem + c.extension, kFallback);
        EXPECT_LE(link::utf8Length(name), kSafeNameBytes) << c.why;
        EXPECT_LE(link::characterCount(name), kSafeNameCharacters) << c.why;
        ASSERT_TRUE(name.endsWith(c.extension)) << c.why << ": " << name.toStdString();
        const QString stem = name.chopped(c.extension.size());
        ASSERT_FALSE(stem.isEmpty()) << c.why;
        EXPECT_TRUE(c.stem.startsWith(stem)) << c.why;
        // Boundaries are taken from the uncut stem, because a shortened string always ends on a
        // boundary of its own.
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, c.stem);
        boundaries.setPosition(stem.size());
        EXPECT_TRUE(boundaries.isAtBoundary()) << c.why << ": the cut splits a character";
        // The suffix adds 5 bytes, and opening fails if the whole name exceeds the file system's
        // limit.
        QFile file(folder.file(stem + QStringLiteral(" (12)") + c.extension));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << c.why << ": " << file.errorString().toStdString();
    }
}

TEST(SafeName, ACharacterLargerThanTheBudgetLeavesTheFallbackWithTheExtension) {
    // One grapheme of 601 bytes: there is no boundary inside it to cut at, so nothing of the stem
    // can stay.
    const QString huge = QStringLiteral("a") + QString(300, QChar(0x0301));
    EXPECT_EQ(safeName(huge + QStringLiteral(".txt"), kFallback), kFallback + QStringLiteral(".txt"));
}

} // namespace
} // namespace tavrin::share
