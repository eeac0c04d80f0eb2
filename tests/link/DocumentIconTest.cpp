/*
 * Checks the drawn document icon pixel by pixel against the blank page it starts from. drawsIn()
 * compares one region of an icon with blankPage(), and the table test uses it to tell whether a
 * glyph and a label were drawn. The last test covers the path where no system icon is found.
 */
#include "link/presence/TavrinFilePreview.h"

#include <QColor>
#include <gtest/gtest.h>

namespace tavrin::link {
namespace {

// Loaded on the first call and then shared by the later ones.
const QImage& blankPage() {
    static const QImage page(QStringLiteral(":/tavrin/link/TorrentBlankDocument.png"));
    return page;
}

// Whether the icon differs from the blank page inside a region.
bool drawsIn(const QImage& icon, const QRect& region) {
    // Premultiplying rounds translucent colours, so both images go through the same conversion
    // before they are compared.
    const QImage page = blankPage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=. The
    // region must lie within both images.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (page.pixel(x, y) != drawn.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

// With y from 20 to 199 here and from 227 to 266 below, the areas do not overlap, so a glyph
// cannot pass for a label.
const QRect kGlyphArea(60, 20, 174, 180);
const QRect kLabelArea(60, 227, 174, 40);

TEST(DocumentIcon, DrawsTheBlankPageWithAGlyphAndALabel) {
    ASSERT_FALSE(blankPage().isNull());
    ASSERT_EQ(blankPage().size(), QSize(294, 294));
    const struct {
        const char* name;
        QString file;
        std::optional<UTType> type;
        bool blank, glyph, label;
    } cases[] = {
        {"no extension", QStringLiteral("README"), UTType::text(), true, false, false},
        {"torrent in upper case", QStringLiteral("linux.TORRENT"), std::nullopt, true, false, false},
        {"zip", QStringLiteral("photos.zip"), std::nullopt, false, true, true},
        {"9-character extension", QStringLiteral("notes.abcdefghi"), UTType::text(), false, true, false},
        {"unknown type", QStringLiteral("data.qqq"), std::nullopt, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = TavrinFilePreview::documentIcon(c.file, c.type);
        ASSERT_EQ(icon.size(), QSize(294, 294));
        if (c.blank) {
            EXPECT_EQ(icon, blankPage());
            continue;
        }
        // The two marks are independent: nine letters of extension leave out the label but keep
        // the glyph, and an unknown type does the reverse.
        EXPECT_EQ(drawsIn(icon, kGlyphArea), c.glyph);
        EXPECT_EQ(drawsIn(icon, kLabelArea), c.label);
    }
    const QImage zip = TavrinFilePreview::documentIcon(QStringLiteral("photos.zip"), std::nullopt);
    EXPECT_EQ(zip.pixel(147, 35), QColor::fromRgbF(0.67, 0.67, 0.67).rgb()) << "the zipper's pull tab";
    EXPECT_NE(zip.pixel(147, 56), zip.pixel(147, 35)) << "and its hole";
}

TEST(DocumentIcon, SystemIconFallsBackToTheDrawnIcon) {
    // The offscreen platform has no icon theme, so the drawn icon serves.
    const QImage icon =
        TavrinFilePreview::systemDocumentIcon(QStringLiteral("/nowhere/photos.zip"), UTType::zip(), 2);
    EXPECT_EQ(icon, TavrinFilePreview::documentIcon(QStringLiteral("photos.zip"), UTType::zip()));
}

} // namespace
} // namespace tavrin::link
