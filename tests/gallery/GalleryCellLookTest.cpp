/*
 * Checks, through tables of cases, how a gallery cell's state decides its look and where its
 * picture and video badge sit in the tile. Each row pairs an input with the exact expected result,
 * and a mismatch prints the row's name or the image size.
 */
#include "GalleryTestSupport.h"
#include "gallery/GalleryCellLook.h"

#include <gtest/gtest.h>

namespace tavrin::gallery {
namespace {

using namespace Qt::StringLiterals;
using Background = GalleryCellLook::Background;

TEST(GalleryCellLook, States) {
    const auto photo = test::asset(u"P"_s);
    const auto video = test::asset(u"V"_s, 0, photostore::MediaType::Video);
    // Holds the ids of both assets, yet the placeholder row, which has no asset to match, still
    // looks like an ordinary empty cell.
    const QSet<QString> hidesBoth{u"P"_s, u"V"_s};
    // The rows also fix which state wins: hidden beats refracted, and a refracted cell stays Clear
    // without a picture where a plain one gets EmptyFill.
    struct Case {
        const char* name;
        GalleryCellFields fields;
        GalleryCellLook look;
    } cases[] = {
        {"photo", {photo, true, {}, false, false}, {true, false, false, Background::Clear, true}},
        {"video", {video, true, {}, false, false}, {true, true, false, Background::Clear, true}},
        {"no picture", {photo, false, {}, false, false}, {true, false, false, Background::EmptyFill, true}},
        {"placeholder without picture", {nullptr, false, hidesBoth, false, false},
         {true, false, false, Background::EmptyFill, true}},
        {"deleting with a picture", {video, true, {}, true, false}, {false, false, false, Background::Black, true}},
        {"hidden video", {video, true, hidesBoth, false, false}, {false, false, false, Background::Clear, true}},
        {"refracted video", {video, true, {}, false, true}, {false, false, true, Background::Clear, false}},
        {"refracted without picture", {photo, false, {}, false, true},
         {false, false, true, Background::Clear, false}},
        {"hidden is never refracted", {photo, true, hidesBoth, false, true},
         {false, false, false, Background::Clear, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookOf(c.fields), c.look) << c.name;
    }
}

TEST(GalleryCellLook, ImageFillsTheSquare) {
    const QSizeF tile(126, 126);
    // The larger of the two side ratios sets the scale: 300 x 400 grows by 126/300 = 0.42 to 126 x
    // 168, and the extra 42 hangs below. For 400 x 300 the extra 42 is split between the sides,
    // hence x = -21.
    const struct {
        QSizeF image;
        QRectF frame;
    } cases[] = {
        // A portrait picture keeps its top edge at the tile's top.
        {{300, 400}, {0, 0, 126, 168}},
        // A landscape one is centred.
        {{400, 300}, {-21, 0, 168, 126}},
        {{50, 50}, {0, 0, 126, 126}},
        // Without area the image fills the tile.
        {{0, 300}, {0, 0, 126, 126}},
        {{300, 0}, {0, 0, 126, 126}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageFrame(tile, c.image), c.frame) << c.image.width() << "x" << c.image.height();
    }
    // A 20-point square set 5 in from the right and bottom edges: 126 - 20 - 5 = 101.
    EXPECT_EQ(videoBadgeFrame(tile), QRectF(101, 101, 20, 20));
}

} // namespace
} // namespace tavrin::gallery
