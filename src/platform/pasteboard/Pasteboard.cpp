/*
 * Converts pasteboard values to bytes and bytes to text, and serves an item held in memory through
 * the ItemProvider interface. The default itemProviders() takes the copy that items() returns and
 * wraps each item with providerOf(). The provider searches its representations in order and
 * converts with bytesOf() at each request, caching nothing. Text held as bytes goes through
 * plainText(), which picks the encoding from the type identifier.
 */
#include "Pasteboard.h"

#include "platform/uttype/UTType.h"

#include <QStringDecoder>
#include <algorithm>

namespace tavrin::pasteboard {
namespace {

const QString kUtf16Text = QStringLiteral("public.utf16-plain-text");

std::optional<QString> decoded(QStringDecoder::Encoding encoding, const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of leaving it pending for
    // more input.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy proxy: the conversion to QString does the decoding, so hasError()
    // has an answer only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool isPlainText(const QString& type) {
    const auto known = UTType::fromIdentifier(type);
    return known && known->conforms(UTType::plainText());
}

class MemoryItemProvider final : public ItemProvider {
public:
    explicit MemoryItemProvider(Item item) : item_(std::move(item)) {}

    QStringList registeredTypes() const override {
        QStringList types;
        for (const Representation& representation : item_) {
            types.append(representation.type);
        }
        return types;
    }
    std::optional<qsizetype> knownSize(const QString& type) const override {
        const Representation* found = find(type);
        // The size counts encoded bytes, not characters: a string "é" gives 2.
        return found ? std::optional(bytesOf(found->value).size()) : std::nullopt;
    }
    std::optional<QByteArray> data(const QString& type) const override {
        const Representation* found = find(type);
        return found ? std::optional(bytesOf(found->value)) : std::nullopt;
    }
    std::optional<QString> string() const override {
        for (const Representation& representation : item_) {
            if (isPlainText(representation.type)) {
                if (const auto* text = std::get_if<QString>(&representation.value)) {
                    // Returned without a detour through bytes: bytesOf() gives UTF-8, which
                    // plainText() would misread under the UTF-16 type.
                    return *text;
                }
                // The first plain-text representation decides: when it does not decode, later ones
                // are not tried.
                return plainText(representation.type, bytesOf(representation.value));
            }
        }
        return std::nullopt;
    }

private:
    const Representation* find(const QString& type) const {
        const auto found = std::find_if(item_.begin(), item_.end(),
                                        [&](const Representation& representation) { return representation.type == type; });
        // Points into item_, so it stays valid as long as the provider does.
        return found == item_.end() ? nullptr : &*found;
    }

    Item item_;
};

} // namespace

QByteArray bytesOf(const Value& value) {
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        return *bytes;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->toUtf8();
    }
    return std::get<QUrl>(value).toEncoded();
}

std::optional<QString> plainText(const QString& type, const QByteArray& bytes) {
    if (type != kUtf16Text) {
        return decoded(QStringDecoder::Utf8, bytes);
    }
    // A UTF-16 unit takes two bytes, so 5 bytes cannot be whole text.
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    // Bytes FE FF 00 41 read as big endian "A"; without that mark, 41 00 reads as little endian
    // "A".
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    return decoded(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, bytes);
}

std::shared_ptr<const ItemProvider> providerOf(Item item) {
    return std::make_shared<MemoryItemProvider>(std::move(item));
}

std::vector<std::shared_ptr<const ItemProvider>> Pasteboard::itemProviders() const {
    std::vector<std::shared_ptr<const ItemProvider>> providers;
    for (Item& item : items()) {
        // The loop keeps the vector returned by items() alive, and nobody else holds it, so its
        // elements can be moved out.
        providers.push_back(providerOf(std::move(item)));
    }
    return providers;
}

} // namespace tavrin::pasteboard
