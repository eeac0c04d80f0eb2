#include "SystemPasteboard.h"

#include "platform/uttype/UTType.h"

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <algorithm>

namespace tavrin::pasteboard {
namespace {

const QString kUrlType = QStringLiteral("public.url");

bool isTextType(const UTType& type) {
    return type.conforms(UTType::plainText());
}

// The clipboard's one item, read format by format.
class MimeItemProvider final : public ItemProvider {
public:
    explicit MimeItemProvider(const QMimeData* data) : data_(data) {
        for (const QString& format : data->formats()) {
            const auto type = UTType::fromMimeType(format);
            if (type && !types_.contains(type->identifier())) {
                types_.append(type->identifier());
                formats_.append(format);
            }
        }
    }

    bool isEmpty() const { return types_.isEmpty(); }
    QStringList registeredTypes() const override { return types_; }
    // The X11 and Wayland clipboards tell no sizes before a read.
    std::optional<qsizetype> knownSize(const QString&) const override { return std::nullopt; }

    std::optional<QByteArray> data(const QString& type) const override {
        const qsizetype index = types_.indexOf(type);
        if (index < 0 || !data_) {
            return std::nullopt;
        }
        if (type == kUrlType) {
            const QList<QUrl> urls = data_->urls();
            if (urls.isEmpty() || !urls.first().isValid()) {
                return std::nullopt;
            }
            return urls.first().toEncoded();
        }
        return data_->data(formats_.at(index));
    }

    std::optional<QString> string() const override {
        for (const QString& type : types_) {
            if (isTextType(*UTType::fromIdentifier(type))) {
                const auto bytes = data(type);
                return bytes ? plainText(type, *bytes) : std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    QPointer<const QMimeData> data_;
    QStringList types_;
    QStringList formats_;
};

// The item's first text held as a string.
std::optional<QString> firstText(const Item& item) {
    for (const Representation& representation : item) {
        const auto type = UTType::fromIdentifier(representation.type);
        const auto* text = std::get_if<QString>(&representation.value);
        if (type && text && isTextType(*type)) {
            return *text;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<std::shared_ptr<const ItemProvider>> SystemPasteboard::itemProviders() const {
    const QMimeData* data = clipboard_->mimeData();
    if (!data) {
        return {};
    }
    auto provider = std::make_shared<MimeItemProvider>(data);
    if (provider->isEmpty()) {
        return {};
    }
    return {std::move(provider)};
}

SystemPasteboard::SystemPasteboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent), clipboard_(clipboard) {
    connect(clipboard_, &QClipboard::dataChanged, this, [this] {
        // Our own write counted itself already.
        if (!writing_) {
            ++changeCount_;
        }
    });
}

std::vector<Item> SystemPasteboard::items() const {
    const QMimeData* data = clipboard_->mimeData();
    if (!data) {
        return {};
    }
    Item item;
    for (const QString& format : data->formats()) {
        const auto type = UTType::fromMimeType(format);
        if (!type || std::any_of(item.begin(), item.end(), [&](const Representation& representation) {
                return representation.type == type->identifier();
            })) {
            continue;
        }
        const QByteArray bytes = data->data(format);
        if (type->identifier() == kUrlType) {
            const QList<QUrl> urls = data->urls();
            if (!urls.isEmpty() && urls.first().isValid()) {
                item.push_back({type->identifier(), urls.first()});
            }
        } else if (isTextType(*type)) {
            const auto text = plainText(type->identifier(), bytes);
            item.push_back({type->identifier(), text.value_or(QString::fromUtf8(bytes))});
        } else {
            item.push_back({type->identifier(), bytes});
        }
    }
    if (item.empty()) {
        return {};
    }
    return {std::move(item)};
}

void SystemPasteboard::setItems(std::vector<Item> items, bool /*localOnly*/) {
    ++changeCount_;
    writing_ = true;
    if (items.empty()) {
        clipboard_->clear();
    } else {
        auto data = std::make_unique<QMimeData>();
        for (const Representation& representation : items.front()) {
            const auto type = UTType::fromIdentifier(representation.type);
            const auto mimeType = type ? type->preferredMimeType() : std::nullopt;
            if (!mimeType) {
                continue;
            }
            if (const auto* url = std::get_if<QUrl>(&representation.value)) {
                data->setUrls({*url});
            } else {
                data->setData(*mimeType, bytesOf(representation.value));
            }
        }
        // Desktop programs paste "text/plain" (which X offers as UTF8_STRING, STRING and TEXT), not
        // the UTF-8 or UTF-16 variants of a more exact type.
        if (!data->hasFormat(QStringLiteral("text/plain"))) {
            if (const auto text = firstText(items.front())) {
                data->setText(*text);
            }
        }
        clipboard_->setMimeData(data.release());
    }
    writing_ = false;
}

} // namespace tavrin::pasteboard
