#include "clipboardtab/ClipboardCard.h"
#include "link/clipboard/ClipboardContents.h"
#include "link/presence/TavrinFilePreview.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::link;
using Kind = ClipboardPreview::Kind;

namespace {

// The picture and document types a peer's clipboard item may carry.
const QStringList kTypes{QStringLiteral("public.png"), QStringLiteral("public.jpeg"), QStringLiteral("public.tiff"),
                         QStringLiteral("public.heic"), QStringLiteral("com.compuserve.gif"),
                         QStringLiteral("com.adobe.pdf")};

bool within(const QImage& image, int pixelLimit) {
    return !image.isNull() && std::max(image.width(), image.height()) <= pixelLimit;
}

} // namespace

// A peer's clipboard item holding picture or PDF bytes (the first byte picks the type; bit 3 adds a text
// representation, which the picture must win over), read as the desktop makes its card and preview of
// it, and the same bytes as a preview picture a peer sends, read as the card shows it. The card's bitmap
// stays within its limit; the preview names the kind the item holds; a preview picture we make fits its
// byte limit and is one the peer's card shows, within the preview's size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t choice = input.takeByte();
    const QString& type = kTypes.at(choice % kTypes.size());
    const QByteArray bytes = input.rest();
    ClipboardItem item{{type, bytes}};
    if ((choice & 8) != 0) {
        item.emplace(QStringLiteral("public.utf8-plain-text"), QByteArray("caption"));
    }
    const ClipboardContents contents{item};

    const QImage bitmap = clipboard::cardBitmap(contents);
    TAVRIN_FUZZ_CHECK(bitmap.isNull() || within(bitmap, clipboard::kCardPixelLimit));

    const bool isPdf = type == QStringLiteral("com.adobe.pdf");
    for (const QImage& reused : {bitmap, QImage()}) {
        const auto preview = clipboard::makePreview(contents, reused);
        TAVRIN_FUZZ_CHECK(preview && preview->kind == (isPdf ? Kind::Document : Kind::Image));
        if (preview->image) {
            TAVRIN_FUZZ_CHECK(preview->image->size() <= clipboard::kPreviewImageBytes);
            const auto shown = TavrinFilePreview::decode(preview->image, clipboardtab::CardPictures::kPixelLimit,
                                                         clipboardtab::CardPictures::kByteLimit);
            TAVRIN_FUZZ_CHECK(shown && within(*shown, clipboard::kPreviewPixelLimit));
        }
    }

    const auto received = TavrinFilePreview::decode(bytes, clipboardtab::CardPictures::kPixelLimit,
                                                    clipboardtab::CardPictures::kByteLimit);
    TAVRIN_FUZZ_CHECK(!received || within(*received, clipboardtab::CardPictures::kPixelLimit));
    return 0;
}
