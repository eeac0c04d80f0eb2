/*
 * Reads pasteboard items into clipboard contents and words the notice about folders that were left
 * out. loadPastedItems sets folders aside and gives each other item to a new ItemReader, all of
 * them drawing on one byte budget. A reader that returns false ends the whole paste, while an item
 * with nothing usable is merely dropped.
 */
#include "PastedItems.h"

#include "link/clipboard/ClipboardContents.h"
#include "platform/runtime/PrintableText.h"
#include "platform/uttype/UTType.h"

#include <algorithm>

namespace tavrin::clipboardtab {
namespace {

const QString kUtf8Text = QStringLiteral("public.utf8-plain-text");
const QString kPlainText = QStringLiteral("public.plain-text");
const QString kUtf16Text = QStringLiteral("public.utf16-plain-text");

// One item's reading against the paste's remaining budget; false when the whole paste must be dropped.
class ItemReader {
public:
    ItemReader(const pasteboard::ItemProvider& provider, qsizetype& budget, const CancellationToken& token)
        : provider_(provider), types_(provider.registeredTypes()), budget_(budget), token_(token) {}

    // Collects the supported types first and tries the text fallback only afterwards, because the
    // fallback depends on what was really stored.
    bool read(link::ClipboardItem& item) {
        for (const QString& type : link::clipboard::supportedTypes()) {
            if (!types_.contains(type)) {
                continue;
            }
            if (token_.isCancelled()) {
                return false;
            }
            // A size known beforehand spares loading data that cannot fit. Where no size is told,
            // take() makes the same check on the loaded bytes.
            if (const auto size = provider_.knownSize(type); size && *size > budget_) {
                return false;
            }
            if (!take(item, type, provider_.data(type))) {
                return false;
            }
        }
        // This looks at the item and not at the offered types, so a UTF-8 representation that was
        // offered but empty still leads to the fallback.
        if (!item.contains(kUtf8Text) && !item.contains(kPlainText) && offersPlainText()) {
            if (token_.isCancelled()) {
                return false;
            }
            return take(item, kUtf8Text, plainTextAsUtf8());
        }
        return true;
    }

private:
    bool offersPlainText() const {
        return std::any_of(types_.begin(), types_.end(), [](const QString& type) {
            const auto known = UTType::fromIdentifier(type);
            return known && known->conforms(UTType::plainText());
        });
    }

    // Prefers the UTF-16 bytes. The provider's own string is used when that type is not offered,
    // has no data or cannot be decoded.
    std::optional<QByteArray> plainTextAsUtf8() const {
        if (types_.contains(kUtf16Text)) {
            if (const auto bytes = provider_.data(kUtf16Text)) {
                if (const auto text = pasteboard::plainText(kUtf16Text, *bytes)) {
                    return text->toUtf8();
                }
            }
        }
        if (const auto text = provider_.string()) {
            return text->toUtf8();
        }
        return std::nullopt;
    }

    // Missing or empty data is skipped; data past the budget drops the paste.
    bool take(link::ClipboardItem& item, const QString& type, const std::optional<QByteArray>& data) {
        if (!data || data->isEmpty()) {
            return true;
        }
        if (data->size() > budget_) {
            return false;
        }
        // Only stored bytes are charged to the budget, and the size check above keeps it from
        // going below zero.
        item.emplace(type, *data);
        budget_ -= data->size();
        return true;
    }

    const pasteboard::ItemProvider& provider_;
    const QStringList types_;
    // The caller's variable, so what one item uses is gone for the items after it. The provider
    // and the token are references too and must outlive the reader.
    qsizetype& budget_;
    const CancellationToken& token_;
};

// A folder stands for what it holds, which no representation carries.
bool isFolder(const pasteboard::ItemProvider& provider) {
    const QStringList types = provider.registeredTypes();
    return std::any_of(types.begin(), types.end(), [](const QString& type) {
        const auto known = UTType::fromIdentifier(type);
        return known && known->conforms(UTType::directory());
    });
}

} // namespace

PastedItems loadPastedItems(const ItemProviders& providers, const CancellationToken& token) {
    // Folders count toward the item limit here, although they use none of the byte budget.
    if (providers.empty() || providers.size() > link::clipboard::kMaxItems) {
        return {};
    }
    qsizetype budget = link::clipboard::kMaxTotalBytes;
    PastedItems pasted;
    for (const auto& provider : providers) {
        if (isFolder(*provider)) {
            // An unnamed folder still adds an entry, so the list's size stays the number of
            // folders for the notice.
            pasted.leftOutFolders.append(provider->suggestedName().value_or(QString()));
            continue;
        }
        link::ClipboardItem item;
        if (!ItemReader(*provider, budget, token).read(item)) {
            // Returns a fresh result, which discards the items already read and the folder names
            // as well.
            return {};
        }
        if (!item.empty()) {
            pasted.contents.push_back(std::move(item));
        }
    }
    return pasted;
}

// Only a lone folder is named: one called Notes gives “Notes” is left out, one without a name
// gives "A folder is", and three give "3 folders are".
std::optional<QString> leftOutNotice(const QStringList& folders) {
    if (folders.isEmpty()) {
        return std::nullopt;
    }
    QString what = QStringLiteral("A folder is");
    if (folders.size() > 1) {
        what = QStringLiteral("%1 folders are").arg(folders.size());
    } else if (!folders.front().isEmpty()) {
        what = QStringLiteral("“%1” is").arg(isolatedName(folders.front()));
    }
    return QStringLiteral("%1 left out: folders aren’t sent.").arg(what);
}

} // namespace tavrin::clipboardtab
