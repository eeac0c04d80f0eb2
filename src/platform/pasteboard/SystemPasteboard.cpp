#include "SystemPasteboard.h"

#include "platform/uttype/UTType.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A file copied in a file manager, as a phone's clipboard holds a copied file: one representation of the
// file's own type (by its name), its contents read from the file when asked for.
class FileItemProvider final : public ItemProvider {
public:
    explicit FileItemProvider(QString path)
        : path_(std::move(path)),
          type_(UTType::fromFilenameExtension(QFileInfo(path_).suffix()).value_or(UTType::data()).identifier()) {}

    QStringList registeredTypes() const override { return {type_}; }
    std::optional<qsizetype> knownSize(const QString& type) const override {
        const QFileInfo file(path_);
        if (type != type_ || !file.isFile()) {
            return std::nullopt;
        }
        return qsizetype(file.size());
    }
    std::optional<QByteArray> data(const QString& type) const override {
        QFile file(path_);
        if (type != type_ || !file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }
    std::optional<QString> string() const override {
        if (!isTextType(*UTType::fromIdentifier(type_))) {
            return std::nullopt;
        }
        const auto bytes = data(type_);
        return bytes ? plainText(type_, *bytes) : std::nullopt;
    }
    std::optional<QString> suggestedName() const override { return QFileInfo(path_).fileName(); }

private:
    QString path_;
    QString type_;
};

// A folder copied in a file manager: an item of the folder type under the folder's name, with nothing in
// it to read (a paste leaves folders out).
class FolderItemProvider final : public ItemProvider {
public:
    // A folder's URL may end in a slash.
    explicit FolderItemProvider(const QString& path) : name_(QFileInfo(QDir::cleanPath(path)).fileName()) {}

    QStringList registeredTypes() const override { return {UTType::folder().identifier()}; }
    std::optional<qsizetype> knownSize(const QString&) const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    std::optional<QString> string() const override { return std::nullopt; }
    std::optional<QString> suggestedName() const override { return name_; }

private:
    QString name_;
};

using Providers = std::vector<std::shared_ptr<const ItemProvider>>;

// What a file manager copied, when the list of URLs names local entries only (none otherwise): an item
// per regular file and per folder. An entry that is neither (gone since it was copied, a device) is
// no item.
std::optional<Providers> copiedEntries(const QMimeData& data) {
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    if (urls.isEmpty() || !std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        return std::nullopt;
    }
    Providers providers;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        const QFileInfo entry(path);
        if (entry.isFile()) {
            providers.push_back(std::make_shared<FileItemProvider>(path));
        } else if (entry.isDir()) {
            providers.push_back(std::make_shared<FolderItemProvider>(path));
        }
    }
    return providers;
}

// A representation read through a provider, with the value kind its type takes.
Representation representationOf(const ItemProvider& provider, const QString& identifier) {
    const UTType type = *UTType::fromIdentifier(identifier);
    const QByteArray bytes = provider.data(identifier).value_or(QByteArray());
    if (identifier == kUrlType) {
        return {identifier, QUrl::fromEncoded(bytes)};
    }
    if (isTextType(type)) {
        return {identifier, plainText(identifier, bytes).value_or(QString::fromUtf8(bytes))};
    }
    return {identifier, bytes};
}

} // namespace

std::vector<std::shared_ptr<const ItemProvider>> SystemPasteboard::itemProviders() const {
    const QMimeData* data = clipboard_->mimeData();
    if (!data) {
        return {};
    }
    if (std::optional<Providers> entries = copiedEntries(*data)) {
        return std::move(*entries);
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

// Every representation of every item read at once.
std::vector<Item> SystemPasteboard::items() const {
    std::vector<Item> items;
    for (const auto& provider : itemProviders()) {
        Item item;
        for (const QString& type : provider->registeredTypes()) {
            Representation representation = representationOf(*provider, type);
            // A link that is not there (the clipboard changed, or no valid URL) is no representation.
            if (const auto* url = std::get_if<QUrl>(&representation.value); url && !url->isValid()) {
                continue;
            }
            item.push_back(std::move(representation));
        }
        if (!item.empty()) {
            items.push_back(std::move(item));
        }
    }
    return items;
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
