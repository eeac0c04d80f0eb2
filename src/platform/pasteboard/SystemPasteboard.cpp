#include "SystemPasteboard.h"

#include "platform/uttype/UTType.h"

#include <QClipboard>
#include <QMimeData>
#include <algorithm>

namespace tavrin::pasteboard {
namespace {

const QString kUrlType = QStringLiteral("public.url");

bool isTextType(const UTType& type) {
    return type.conforms(UTType::plainText());
}

} // namespace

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
            item.push_back({type->identifier(), QString::fromUtf8(bytes)});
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
        clipboard_->setMimeData(data.release());
    }
    writing_ = false;
}

} // namespace tavrin::pasteboard
