/*
 * Checks the pure functions between raw clipboard contents and what is shown or written. Contents
 * are a list of items, each mapping type names to bytes. They are tested for what may be sent, for
 * the sample text and kind of their preview, for the bitmaps and artwork made from pictures and
 * PDF pages, and for the conversion to pasteboard values and back. The PNG and PDF inputs are
 * generated here, so their sizes can be set exactly at a limit.
 */
#include "link/clipboard/ClipboardContents.h"
#include "platform/images/ImageBytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace tavrin::link::clipboard {
namespace {

using Kind = ClipboardPreview::Kind;

const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
const QString kPlain = QStringLiteral("public.plain-text");
const QString kUrl = QStringLiteral("public.url");

QByteArray png(QSize size, bool alpha) {
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(10, 200, 30, 120) : QColor(10, 200, 30));
    return images::encodedImage(image, "PNG");
}

QByteArray pdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 400, 300), Qt::black);
    // Ending the painter makes the writer finish the document; before that the bytes are not a
    // complete PDF.
    painter.end();
    return bytes;
}

TEST(ClipboardContents, LimitsOfWhatIsSent) {
    const ClipboardItem text{{kUtf8, QByteArray("a")}};
    // The byte limit counts across items: 0x300000 + 0x200000 is 3,145,728 + 2,097,152 =
    // 5,242,880, which is allowed, and one byte more is not. One private type or one empty item
    // makes the whole contents unsupported, even beside plain text.
    const struct {
        const char* name;
        ClipboardContents contents;
        bool supported;
    } cases[] = {
        {"no items", {}, false},
        {"32 items", ClipboardContents(32, text), true},
        {"33 items", ClipboardContents(33, text), false},
        {"an item without representations", {text, {}}, false},
        {"a private type beside plain text", {{{kPlain, "a"}, {QStringLiteral("com.example.private"), "b"}}}, false},
        {"5,242,880 bytes in all",
         {{{kPlain, QByteArray(0x300000, 'a')}}, {{QStringLiteral("public.png"), QByteArray(0x200000, 'b')}}},
         true},
        {"5,242,881 bytes in all",
         {{{kPlain, QByteArray(0x300000, 'a')}}, {{QStringLiteral("public.png"), QByteArray(0x200001, 'b')}}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSupported(c.contents), c.supported);
    }
    EXPECT_EQ(supportedTypes().size(), 11);
}

TEST(ClipboardContents, TextSamples) {
    const QString euro(QChar(0x20AC)); // three UTF-8 bytes
    // The sample is trimmed before it is measured, so 123 bytes with white space around them
    // become exactly 120 and get no ellipsis. In the last case the euro sign takes bytes 120 to
    // 122; cutting at 120 would split it, so the sample stops after the 119 letters.
    const struct {
        const char* name;
        QString text;
        std::optional<QString> sample;
    } cases[] = {
        {"blank", QStringLiteral(" \n\t"), std::nullopt},
        {"200 ASCII characters", QString(200, u'x'), QString(120, u'x') + QChar(0x2026)},
        {"exactly 120 bytes, trimmed", QStringLiteral("  ") + QString(120, u'y') + QStringLiteral("\n"), QString(120, u'y')},
        {"the 120th byte inside a character", QString(119, u'z') + euro, QString(119, u'z') + QChar(0x2026)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textSample(c.text), c.sample);
    }
}

TEST(ClipboardContents, TextOrLinkKinds) {
    // Plain text has to be a web address with a host, and nothing else, to count as a link. A
    // value given as the item's URL may have another scheme, but needs something after the colon.
    const struct {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> url;
        std::optional<Kind> kind;
    } cases[] = {
        {"an address with a capital scheme", QStringLiteral("HTTPS://example.com/x"), std::nullopt, Kind::Link},
        {"the scheme and slashes without a host", QStringLiteral("http://"), std::nullopt, Kind::Text},
        {"a word before an address", QStringLiteral("see https://example.com"), std::nullopt, Kind::Text},
        {"another scheme as plain text", QStringLiteral("mailto:ana@example.com"), std::nullopt, Kind::Text},
        {"another scheme as the item's URL", QStringLiteral("mailto:ana@example.com"),
         QStringLiteral("mailto:ana@example.com"), Kind::Link},
        {"a scheme and colon alone, as the URL", std::nullopt, QStringLiteral("mailto:"), Kind::Text},
        {"blank text previews the URL", QStringLiteral("   "), QStringLiteral(" https://example.com "), Kind::Link},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = textPreview(c.text, c.url);
        // Asserted, not expected, because c.kind is dereferenced below whenever there is a
        // preview.
        ASSERT_EQ(preview.has_value(), c.kind.has_value());
        if (preview) {
            EXPECT_EQ(preview->kind, *c.kind);
            EXPECT_FALSE(preview->image);
        }
    }
}

TEST(ClipboardContents, PreviewsOfTheFirstItem) {
    const QByteArray photo = png({2000, 1000}, false);
    // A picture wins over text in the same item and brings no text along. Its type alone sets the
    // kind: bytes that do not decode still give an Image preview, just without a picture. Only the
    // first item is looked at, so a private type there means no preview even if the next item is
    // plain text.
    const struct {
        const char* name;
        ClipboardContents contents;
        std::optional<Kind> kind;
        bool withText;
        bool withImage;
    } cases[] = {
        {"no items", {}, std::nullopt, false, false},
        {"PNG beside plain text", {{{QStringLiteral("public.png"), photo}, {kPlain, "caption"}}}, Kind::Image,
         false, true},
        {"a picture that does not decode", {{{QStringLiteral("public.jpeg"), "not a picture"}}}, Kind::Image,
         false, false},
        {"a PDF", {{{QStringLiteral("com.adobe.pdf"), pdf()}}}, Kind::Document, false, true},
        {"only RTF", {{{QStringLiteral("public.rtf"), "{\\rtf1}"}}}, Kind::Text, false, false},
        {"UTF-8 text before plain text", {{{kUtf8, "first"}, {kPlain, "second"}}}, Kind::Text, true, false},
        {"a URL", {{{kUrl, "https://example.com"}}}, Kind::Link, true, false},
        {"only later items count", {{{QStringLiteral("com.example.private"), "x"}}, {{kPlain, "a"}}},
         std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preview = makePreview(c.contents, cardBitmap(c.contents));
        ASSERT_EQ(preview.has_value(), c.kind.has_value());
        if (!preview) {
            continue;
        }
        EXPECT_EQ(preview->kind, *c.kind);
        EXPECT_EQ(preview->text.has_value(), c.withText);
        EXPECT_EQ(preview->image.has_value(), c.withImage);
        if (preview->image) {
            EXPECT_LE(preview->image->size(), kPreviewImageBytes);
            // The stored bytes are decoded again, so the pixel limit is checked on what a receiver
            // would see.
            const QImage picture = QImage::fromData(*preview->image);
            EXPECT_LE(std::max(picture.width(), picture.height()), kPreviewPixelLimit);
        }
        EXPECT_TRUE(preview->isValid());
    }
    // Called without a bitmap this time; the table checks only that there is text, this checks
    // which one was picked.
    const auto text = makePreview({{{kUtf8, "first"}, {kPlain, "second"}}});
    EXPECT_EQ(text->text, QStringLiteral("first"));
}

TEST(ClipboardContents, CardBitmapsStayWithinTheirLimit) {
    const QImage photo = cardBitmap({{{QStringLiteral("public.png"), png({3000, 1500}, false)}}});
    // The longer side is brought to 1440 and the shape kept: 3000 x 1500 becomes 1440 x 720.
    EXPECT_EQ(photo.size(), QSize(1440, 720));
    const QImage small = cardBitmap({{{QStringLiteral("public.png"), png({30, 15}, false)}}});
    EXPECT_EQ(small.size(), QSize(30, 15)) << "pictures are not scaled up";
    const QImage page = cardBitmap({{{QStringLiteral("com.adobe.pdf"), pdf()}}});
    EXPECT_EQ(std::max(page.width(), page.height()), 1440) << "pages are";
    QByteArray largest = pdf();
    // Line breaks after the end of a PDF leave it readable, so the size can be raised to exactly
    // 0x500000 bytes without changing the page. The single byte added later then fails because of
    // size alone.
    largest.append(QByteArray(0x500000 - largest.size(), '\n'));
    EXPECT_FALSE(cardBitmap({{{QStringLiteral("com.adobe.pdf"), largest}}}).isNull()) << "the limit is allowed";
    largest.append('\n');
    EXPECT_TRUE(cardBitmap({{{QStringLiteral("com.adobe.pdf"), largest}}}).isNull());
}

TEST(ClipboardContents, TransparentArtworkHalvesUntilItFits) {
    QImage noise(1000, 1000, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // Noise compresses badly, which keeps the PNG at 320 pixels above the byte limit. The
            // alpha of 128 makes each pixel translucent.
            noise.setPixel(x, y, qRgba((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256, 128));
        }
    }
    const auto bytes = artwork(noise, 320, kPreviewImageBytes);
    ASSERT_TRUE(bytes);
    EXPECT_LE(bytes->size(), kPreviewImageBytes);
    const QImage picture = QImage::fromData(*bytes, "PNG");
    EXPECT_TRUE(picture.hasAlphaChannel());
    // The pixel limit alone would give 320, so a smaller width shows that it was reduced again to
    // meet the byte limit.
    EXPECT_LT(picture.width(), 320);
}

TEST(ClipboardContents, ReceivedItemsBecomePasteboardValues) {
    const ClipboardContents contents{{{kUtf8, "héllo"},
                                      {kPlain, QByteArray("\xff\xfe", 2)},
                                      {kUrl, "https://example.com/a?b=1"},
                                      {QStringLiteral("public.png"), "bytes"}}};
    const auto items = pasteboardItems(contents);
    ASSERT_EQ(items.size(), 1u);
    // The value's form follows the type and the bytes: text that is valid UTF-8 becomes a string,
    // a URL becomes a QUrl, and the rest stays a byte array.
    const pasteboard::Item expected{
        {kPlain, QByteArray("\xff\xfe", 2)}, // not UTF-8: stays bytes
        {QStringLiteral("public.png"), QByteArray("bytes")},
        {kUrl, QUrl(QStringLiteral("https://example.com/a?b=1"))},
        {kUtf8, QStringLiteral("héllo")},
    };
    EXPECT_EQ(items[0], expected);
    // Sending back what was received must not alter it, so the way back has to restore the bytes
    // for strings and URLs too.
    EXPECT_EQ(contentsOf(items), contents) << "and back, byte for byte";
}

} // namespace
} // namespace tavrin::link::clipboard
