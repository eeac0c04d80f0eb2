/*
 * Pins down how a thumbnail key becomes a file name for the disk cache, a pixel limit and a
 * verdict on a rendered picture. The name is made in two stages, a readable text joined from parts
 * of the key and then its digest, and both are checked. Literal texts and digests guard the
 * recipe, because a changed recipe would look for stored pictures under names they do not have.
 * The last test follows a refused picture on to the type icon made from it.
 */
#include "ThumbnailTestSupport.h"
#include "files/thumbnails/TavrinFileThumbnail.h"

#include <QRegularExpression>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

namespace tavrin::files::test {
namespace {

// Size and modification date are missing here, so the recipe's empty parts get covered.
ThumbnailKey notesKey() {
    TavrinFileEntry entry{TavrinFileEntry::ID::reference(
                              QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"))),
                          QStringLiteral("notes.txt"),
                          std::nullopt,
                          *UTType::fromIdentifier(u"public.plain-text"),
                          FileDate{100.25},
                          std::nullopt,
                          false};
    return {entry, 3.0};
}

TEST(ThumbnailDiskName, FollowsTheRecipeOfLengthPrefixedParts) {
    // Digests computed independently (Python's hashlib) from the texts shown.
    const ThumbnailKey reference = notesKey();
    // The order is identity, name, type, date, modification date, size, scale, unlike the order of
    // the entry's fields. Each part is its length, a colon and its text: "reference:" with the 36
    // characters of the UUID gives 46. A missing part is "0:" with nothing after it, hence "0:0:"
    // before the scale.
    EXPECT_EQ(
        reference.diskNameText(),
        "46:reference:E621E1F8-C36C-495A-93FC-0C247A3E6E5F9:notes.txt17:public.plain-text6:100.250:0:3:3.0");
    EXPECT_EQ(reference.diskName(),
              QStringLiteral("46e081c3ce36fc992e937005db8c9f33163d07c512a6dcb8af40855f9ab2bff3"));

    const ThumbnailKey document{
        TavrinFileEntry{TavrinFileEntry::ID::document(QStringLiteral("/any/folder/a.jpeg")),
                        QStringLiteral("a.jpeg"), -123, UTType::jpeg(), FileDate::distantPast(),
                        FileDate{1e10}, true},
        2.0};
    // Of a document's path just the file name goes in, so the folder has no effect. The prefix 15
    // is 9 for "document:" plus 6 for "a.jpeg", and a minus sign counts, which makes -123 four
    // long.
    EXPECT_EQ(document.diskNameText(),
              "15:document:a.jpeg6:a.jpeg11:public.jpeg14:-63114076800.013:10000000000.04:-1233:2.0");
    EXPECT_EQ(document.diskName(),
              QStringLiteral("5ea78e2fa80b0a584784400e0307eadec792c0913e3ed646df81761925ffd59e"));
}

TEST(ThumbnailDiskName, WritesDoublesInTheirShortestFormWithAFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{3.0, "3.0"},
                 {100.25, "100.25"},
                 {0.1, "0.1"},
                 {-0.5, "-0.5"},
                 {1.0 / 3.0, "0.3333333333333333"},
                 {123456789.123, "123456789.123"}};
    for (const auto& testCase : cases) {
        ThumbnailKey key = notesKey();
        key.scale = testCase.value;
        // The scale is the last part, so the text ends with it. The colon closes the length
        // prefix; without it in the match, 10.1 would pass for 0.1.
        EXPECT_TRUE(key.diskNameText().endsWith(QByteArray(":") + testCase.text))
            << key.diskNameText().toStdString();
    }
}

TEST(ThumbnailDiskName, ChangesWithEveryPartButAvailability) {
    const ThumbnailKey base{entryNamed(QStringLiteral("photo.jpg")), 2.0};
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(base.diskName()).hasMatch());
    EXPECT_EQ(base.diskName(), ThumbnailKey(base).diskName());

    // The first change needs another file name, since another folder alone would leave the disk
    // name as it was.
    const std::vector<std::function<void(ThumbnailKey&)>> changes = {
        [](ThumbnailKey& key) {
            key.file.id = TavrinFileEntry::ID::document(QStringLiteral("/nowhere/other.jpg"));
        },
        [](ThumbnailKey& key) { key.file.id = TavrinFileEntry::ID::reference(QUuid::createUuid()); },
        [](ThumbnailKey& key) { key.file.name = QStringLiteral("photo2.jpg"); },
        [](ThumbnailKey& key) { key.file.type = UTType::png(); },
        [](ThumbnailKey& key) { key.file.date = FileDate{1000.75}; },
        [](ThumbnailKey& key) { key.file.modificationDate = FileDate{2000.5}; },
        [](ThumbnailKey& key) { key.file.modificationDate.reset(); },
        [](ThumbnailKey& key) { key.file.size = 1235; },
        [](ThumbnailKey& key) { key.file.size.reset(); },
        [](ThumbnailKey& key) { key.scale = 3.0; },
    };
    QSet<QString> names{base.diskName()};
    for (const auto& change : changes) {
        ThumbnailKey changed = base;
        change(changed);
        names.insert(changed.diskName());
    }
    // The set drops duplicates, so ten changes and the base give 11 names only if no two of them
    // collide.
    EXPECT_EQ(names.size(), int(changes.size()) + 1);

    // Availability counts for equality but not for the disk name, so a picture stored earlier is
    // still found once the file has become unavailable.
    ThumbnailKey unavailable = base;
    unavailable.file.isAvailable = false;
    EXPECT_NE(unavailable, base);
    EXPECT_EQ(unavailable.diskName(), base.diskName());
}

TEST(ThumbnailDiskName, KeepsPartBoundariesApart) {
    // Identity and name run together as "document:abc" in both keys; the length prefixes tell them apart.
    ThumbnailKey first{entryNamed(QStringLiteral("c")), 2.0};
    first.file.id = TavrinFileEntry::ID::document(QStringLiteral("/nowhere/ab"));
    ThumbnailKey second{entryNamed(QStringLiteral("bc")), 2.0};
    second.file.id = TavrinFileEntry::ID::document(QStringLiteral("/nowhere/a"));
    // The type comes from the file name, so it is copied to leave identity and name as the parts
    // that differ.
    second.file.type = first.file.type;
    EXPECT_TRUE(first.diskNameText().startsWith("11:document:ab1:c")) << first.diskNameText().toStdString();
    EXPECT_TRUE(second.diskNameText().startsWith("10:document:a2:bc")) << second.diskNameText().toStdString();
    EXPECT_NE(first.diskName(), second.diskName());
}

TEST(ThumbnailKey, LimitsPicturesTo176PointsAtTheScale) {
    EXPECT_EQ((ThumbnailKey{entryNamed(QStringLiteral("a.png")), 2.0}.pixelLimit()), 352);
    EXPECT_EQ((ThumbnailKey{entryNamed(QStringLiteral("a.png")), 3.0}.pixelLimit()), 528);
    EXPECT_EQ((ThumbnailKey{entryNamed(QStringLiteral("a.png")), 1.5}.pixelLimit()), 264);
    // A hostile scale cannot ask for a huge picture.
    EXPECT_EQ((ThumbnailKey{entryNamed(QStringLiteral("a.png")), 1e9}.pixelLimit()), 1408);
    // A negative scale gives one pixel, not -176.
    EXPECT_EQ((ThumbnailKey{entryNamed(QStringLiteral("a.png")), -1.0}.pixelLimit()), 1);
}

TEST(ThumbnailKey, RefusesBlankPicturesOnlyForTorrents) {
    // Two kinds of blank picture, one opaque colour throughout and fully transparent. The drawn
    // one is half white and half blue, so it has something to show.
    QImage grey(64, 64, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QImage empty(64, 64, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    QImage drawn = grey.copy();
    drawn.fill(QColor(20, 90, 200));
    for (int x = 0; x < 32; ++x) {
        for (int y = 0; y < 64; ++y) {
            drawn.setPixelColor(x, y, Qt::white);
        }
    }
    const ThumbnailKey torrent{entryNamed(QStringLiteral("Linux.TORRENT")), 2.0};
    const ThumbnailKey text{entryNamed(QStringLiteral("notes.txt")), 2.0};
    EXPECT_FALSE(torrent.acceptsContent(grey));
    EXPECT_FALSE(torrent.acceptsContent(empty));
    EXPECT_TRUE(torrent.acceptsContent(drawn));
    EXPECT_TRUE(text.acceptsContent(grey));
    EXPECT_TRUE(text.acceptsContent(empty));

    // A torrent's unusable icon becomes the blank torrent page; other icons stay as they are.
    const ThumbnailPtr torrentIcon = TavrinFileThumbnail::typeIcon(torrent, grey);
    EXPECT_TRUE(torrentIcon->usesSystemIcon());
    EXPECT_NE(torrentIcon->image(), grey);
    EXPECT_FALSE(torrentIcon->image().isNull());
    EXPECT_EQ(TavrinFileThumbnail::typeIcon(text, grey)->image(), grey);
}

} // namespace
} // namespace tavrin::files::test
