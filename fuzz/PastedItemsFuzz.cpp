#include "clipboardtab/PastedItems.h"
#include "link/clipboard/ClipboardContents.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

namespace {

// The types a paste may offer: the supported ones, UTF-16 and other plain text, one never read, and a
// folder's, which leaves its item out.
const QStringList& offeredTypes() {
    static const QStringList types = [] {
        QStringList all = link::clipboard::supportedTypes();
        all << QStringLiteral("public.utf16-plain-text") << QStringLiteral("net.daringfireball.markdown")
            << QStringLiteral("public.json") << QStringLiteral("public.folder");
        return all;
    }();
    return types;
}

} // namespace

// Items of representations: per item a count byte, per representation a type byte and a piece; text
// representations are decoded as the pasteboard would hand them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<pasteboard::Item> items;
    const int itemCount = input.takeByte() % 40;
    for (int i = 0; i < itemCount && !input.atEnd(); ++i) {
        pasteboard::Item item;
        const int representations = input.takeByte() % 6;
        for (int r = 0; r < representations; ++r) {
            const QString type = offeredTypes().at(input.takeByte() % offeredTypes().size());
            item.push_back({type, input.takeShortPiece()});
        }
        items.push_back(std::move(item));
    }
    clipboardtab::ItemProviders providers;
    for (auto& item : items) {
        providers.push_back(pasteboard::providerOf(std::move(item)));
    }
    const clipboardtab::PastedItems pasted = clipboardtab::loadPastedItems(providers);
    const link::ClipboardContents& contents = pasted.contents;
    TAVRIN_FUZZ_CHECK(contents.size() <= link::clipboard::kMaxItems);
    TAVRIN_FUZZ_CHECK(contents.size() + std::size_t(pasted.leftOutFolders.size()) <= providers.size());
    const auto folders = std::count_if(providers.begin(), providers.end(), [](const auto& provider) {
        return provider->registeredTypes().contains(QStringLiteral("public.folder"));
    });
    TAVRIN_FUZZ_CHECK(pasted.leftOutFolders.isEmpty() || pasted.leftOutFolders.size() == folders);
    TAVRIN_FUZZ_CHECK(clipboardtab::leftOutNotice(pasted.leftOutFolders).has_value() == !pasted.leftOutFolders.isEmpty());
    for (const link::ClipboardItem& item : contents) {
        TAVRIN_FUZZ_CHECK(!item.empty());
        for (const auto& [type, bytes] : item) {
            TAVRIN_FUZZ_CHECK(link::clipboard::supportedTypes().contains(type) && !bytes.isEmpty());
        }
    }
    TAVRIN_FUZZ_CHECK(contents.empty() || link::clipboard::isSupported(contents));
    return 0;
}
